/*
 * Formats numbers, bytes and UTF-8 text as JSON, streams JSON through an emitter, and reads JSON
 * text into a tree of nodes. An emitter caller announces each value with Member or Element, then
 * writes it; Begin and End calls must pair up, since the stack of open levels decides commas and
 * indentation. Parse copies the text, lets RapidJSON decode it in place, and has a handler gather
 * finished nodes on a stack before moving them into an arena. Nodes point into that copy and that
 * arena, so a tree is valid only until the next Parse or Clear. AppendNodeJson walks such a tree
 * and writes it back as text.
 */
#include "common/serialization/json_text.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <bit>
#include <cstring>

#include "common/serialization/serialization_context.h"

#include "platform/rapidjson_hook.h"
#include "platform/utf_codec.h"
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace velmoran {

// ---- Formatting ------------------------------------------------------------------------------

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Negative zero compares equal to zero too, so it is written without its sign.
  if (value == 0) return "0";
  char buf[64];
  // One digit before the point and 14 after it make 15 significant digits: 0.1 gives
  // "1.00000000000000e-01". The digits and the exponent are then taken apart and laid out again
  // below.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
  const bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  const size_t e = s.find('e');
  std::string digits;
  digits += s[0];
  if (e > 2) digits.append(s.substr(2, e - 2));
  int exp10 = 0;
  // from_chars takes a minus sign but no plus sign, so the "+" of "e+20" has to be stepped over
  // first.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out;
  if (negative) out += '-';
  // For 1234.5 the digits are "12345" and exp10 is 3, so exponent is 4 and the point goes after
  // the fourth digit.
  const int exponent = exp10 + 1;  // digits before the decimal point
  // Plain decimals are used for exponents from -3 to 15. 0.00015 has exponent -3 and stays
  // "0.00015", while 0.000015 has -4 and becomes "1.5E-5"; 1e14 is written out in full, 1e15
  // becomes "1E15".
  if (exponent > 15 || exponent < -3) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(exp10);
    return out;
  }
  if (exponent <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent), '0');
    out += digits;
  } else if (digits.size() <= static_cast<size_t>(exponent)) {
    out += digits;
    // Zeros dropped from the end of the digits come back here: 1200 has the digits "12" and
    // exponent 4, so two are added.
    out.append(static_cast<size_t>(exponent) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(exponent));
    out += '.';
    out.append(digits, static_cast<size_t>(exponent), std::string::npos);
  }
  return out;
}

std::string FloatToJsonText(double value) {
  std::string text = FloatToText(value);
  // Whole values in exponent form stay as they are, because "1E20.0" would be no number. Zero
  // becomes "0.0".
  if (std::isfinite(value) && value == std::trunc(value) && text.find('E') == std::string::npos)
    text += ".0";
  return text;
}

void AppendHex(std::string& out, const void* data, size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  const auto* p = static_cast<const unsigned char*>(data);
  const size_t at = out.size();
  // The string grows once to its final length and the digits are written in place; text already in
  // it is kept.
  out.resize(at + size * 2);
  char* o = out.data() + at;
  for (size_t i = 0; i < size; ++i) {
    *o++ = digits[p[i] >> 4];
    *o++ = digits[p[i] & 15];
  }
}

std::string BytesToHex(const void* data, size_t size) {
  std::string out;
  AppendHex(out, data, size);
  return out;
}

namespace {

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool HexToBytes(std::string_view hex, std::string& bytes) {
  const size_t n = hex.size() / 2;
  // Decoding goes into a local string, so the caller's bytes are unchanged when a bad digit makes
  // this return false. "4A" gives 4 * 16 + 10 = 74.
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<char>(hi * 16 + lo);
  }
  bytes = std::move(out);
  return true;
}

std::string QuoteForError(std::string_view text) {
  if (text.size() > 100) return "'" + std::string(text.substr(0, 100)) + "...'";
  return "'" + std::string(text) + "'";
}

namespace {

// Writes exactly six bytes and returns the position after them. Only the low 16 bits of the unit
// are used, so larger code points must be split into surrogates by the caller.
char* PutU(char* o, uint32_t unit) noexcept {
  static const char digits[] = "0123456789ABCDEF";
  o[0] = '\\';
  o[1] = 'u';
  o[2] = digits[(unit >> 12) & 15];
  o[3] = digits[(unit >> 8) & 15];
  o[4] = digits[(unit >> 4) & 15];
  o[5] = digits[unit & 15];
  return o + 6;
}

}  // namespace

namespace {

// Bytes that end a run of characters copied as they are: 1 in both modes, 2 only in
// ASCII-only text.
struct TEscapeTable {
  uint8_t Kind[256];
  constexpr TEscapeTable() : Kind() {
    for (int c = 0; c < 256; ++c) Kind[c] = c < 0x20 || c == '"' || c == '\\' ? 1 : (c >= 0x80 ? 2 : 0);
  }
};
constexpr TEscapeTable kEscape;

// A mask with the high bit set in the first byte of v (in memory order) that ends a run;
// bytes after the first may be flagged wrongly, so only the lowest flag counts.
inline uint64_t RunEnds(uint64_t v, bool asciiOnly) noexcept {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  // Subtracting one from a zero byte borrows and sets its high bit; "& ~x" drops bytes whose high
  // bit was set before.
  const auto zeroByte = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  // Subtracting 0x20 sets the high bit of bytes below it, and the XOR turns the wanted character
  // into a zero byte. A borrow can spill upwards: after a 0x1F, a plain blank (0x20) is flagged as
  // well. Such a spill needs a real hit below it, so a zero mask still means that nothing has to
  // be escaped.
  uint64_t m = ((v - kOnes * 0x20) & ~v & kHighs) | zeroByte(v ^ (kOnes * '"')) | zeroByte(v ^ (kOnes * '\\'));
  if (asciiOnly) m |= v & kHighs;
  return m;
}

}  // namespace

size_t EscapeJsonString(char* out, std::string_view utf8, bool asciiOnly) noexcept {
  static_assert(std::endian::native == std::endian::little, "the eight-byte scan reads bytes in memory order");
  char* o = out;
  *o++ = '"';
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  const uint8_t mask = asciiOnly ? 3 : 1;  // the kinds that end a run
  size_t i = 0;
  while (i < n) {
    // Eight bytes at a time: stored as they are (the bound leaves room for them), then
    // kept up to the first byte that needs escaping.
    if (n - i >= 8) {
      uint64_t v;
      std::memcpy(&v, p + i, 8);
      std::memcpy(o, &v, 8);
      const uint64_t ends = RunEnds(v, asciiOnly);
      if (ends == 0) {
        i += 8;
        o += 8;
        continue;
      }
      // The flag is the top bit of its byte: a hit in byte 2 sets bit 23, and 23 / 8 = 2 bytes are
      // kept.
      const auto kept = static_cast<size_t>(std::countr_zero(ends) / 8);
      i += kept;
      o += kept;
    } else {
      // Fewer than eight left. When no byte of the last eight (or, in a shorter text, of
      // the two overlapping halves of the rest) needs escaping, the rest goes in one or two
      // stores; the bytes before i that the last eight share were copied as they are.
      const size_t left = n - i;
      if (n >= 8) {
        uint64_t v;
        std::memcpy(&v, p + n - 8, 8);
        if (RunEnds(v, asciiOnly) == 0) {
          // With n = 10 and i = 8, bytes 2 to 9 are loaded and stored from o - 6. The first six
          // rewrite what is already there, and o moves on by the two new ones.
          std::memcpy(o - (8 - left), &v, 8);
          o += left;
          break;
        }
      } else if (left >= 4) {
        // For five bytes left, head takes the first four and tail the last four; the three in the
        // middle are stored twice with the same values.
        uint32_t head, tail;
        std::memcpy(&head, p + i, 4);
        std::memcpy(&tail, p + n - 4, 4);
        if (RunEnds(head | (uint64_t{tail} << 32), asciiOnly) == 0) {
          std::memcpy(o, &head, 4);
          std::memcpy(o + left - 4, &tail, 4);
          o += left;
          break;
        }
      }
      // Byte by byte up to the next that needs escaping.
      while (i < n && !(kEscape.Kind[p[i]] & mask)) *o++ = static_cast<char>(p[i++]);
      if (i == n) break;
    }
    const unsigned char c = p[i];
    // Here p[i] is a byte that ended a run. Without asciiOnly that is a quotation mark, backslash
    // or control character, so the UTF-8 branch below is entered only in ASCII-only mode.
    if (c < 0x80) {
      char short_ = 0;
      switch (c) {
        case '"': short_ = '"'; break;
        case '\\': short_ = '\\'; break;
        case '\b': short_ = 'b'; break;
        case '\t': short_ = 't'; break;
        case '\n': short_ = 'n'; break;
        case '\f': short_ = 'f'; break;
        case '\r': short_ = 'r'; break;
        default: break;
      }
      if (short_) {
        *o++ = '\\';
        *o++ = short_;
      } else {
        o = PutU(o, c);
      }
      ++i;
    } else {
      // This branch has no ++i: the loop relies on DecodeUtf8At to move i past the bytes it
      // decodes.
      const char32_t cp = DecodeUtf8At(utf8, i);
      if (cp >= 0x10000) {
        const char32_t v = cp - 0x10000;
        o = PutU(o, 0xD800 + (v >> 10));
        o = PutU(o, 0xDC00 + (v & 0x3FF));
      } else {
        o = PutU(o, cp);
      }
    }
  }
  *o++ = '"';
  return static_cast<size_t>(o - out);
}

void AppendJsonString(std::string& out, std::string_view utf8, bool asciiOnly) {
  const size_t at = out.size();
  // Makes room for the worst case, six bytes for each input byte plus the quotes, then cuts back
  // to what was written. "ab" reserves 14 bytes and keeps 4.
  out.resize(at + JsonStringBound(utf8.size()));
  out.resize(at + EscapeJsonString(out.data() + at, utf8, asciiOnly));
}

// ---- Emitter ---------------------------------------------------------------------------------

std::string TJsonEmitter::TakeText() {
  // The buffer is normally longer than the text, so it is cut to the written part before it is
  // handed over. The clear() after the move puts the moved-from string into a known state.
  fBuffer.resize(fLength);
  std::string text = std::move(fBuffer);
  fBuffer.clear();
  fLength = 0;
  return text;
}

void TJsonEmitter::Grow(size_t n) {
  // Doubling keeps the number of reallocations low for long texts, and the extra 256 bytes spare
  // small writes a call each.
  const size_t needed = fLength + n + 256;
  size_t size = std::max(fBuffer.size() * 2, needed);
  // A text that fits the size kept between texts grows the buffer to that size at most, so
  // that the next text of its kind finds the buffer ready.
  if (size > kKeptBuffer && needed <= kKeptBuffer) size = kKeptBuffer;
  fBuffer.resize(size);
}

// Indents for the levels open at the moment of the call, so callers must push or pop a level
// before calling it.
void TJsonEmitter::NewLine() {
  const size_t indent = fLevels.size() * 4;
  char* d = Reserve(indent + 2);
  d[0] = '\r';
  d[1] = '\n';
  std::memset(d + 2, ' ', indent);
  fLength += indent + 2;
}

void TJsonEmitter::Member(std::string_view name) {
  VELMORAN_ASSERT(!fLevels.empty() && !fLevels.back().Array, "JSON member written outside an object");
  // Count is tested before it is raised, so the first member gets no comma.
  if (fLevels.back().Count++ > 0) Put(',');
  if (fPretty) NewLine();
  // The two extra bytes are for the colon and the blank after the name.
  char* d = Reserve(JsonStringBound(name.size()) + 2);
  size_t n = EscapeJsonString(d, name, fAscii);
  d[n++] = ':';
  if (fPretty) d[n++] = ' ';
  fLength += n;
}

void TJsonEmitter::Element() {
  // A value at the top level has no separator and is not counted.
  if (fLevels.empty()) return;
  VELMORAN_ASSERT(fLevels.back().Array, "JSON element written outside an array");
  if (fLevels.back().Count++ > 0) Put(',');
  if (fPretty) NewLine();
}

void TJsonEmitter::End() {
  VELMORAN_ASSERT(!fLevels.empty(), "JSON container closed twice");
  const Level level = fLevels.back();
  fLevels.pop_back();
  // The level is popped first, so the bracket lines up with the line that opened the container. An
  // empty container skips the line break and stays "{}" or "[]".
  if (fPretty && level.Count > 0) NewLine();
  Put(level.Array ? ']' : '}');
}

void TJsonEmitter::Int64(int64_t v) {
  // The longest 64-bit values take 20 characters, sign included, so to_chars cannot run out of
  // room.
  char* d = Reserve(24);
  fLength += static_cast<size_t>(std::to_chars(d, d + 24, v).ptr - d);
}

void TJsonEmitter::UInt64(uint64_t v) {
  char* d = Reserve(24);
  fLength += static_cast<size_t>(std::to_chars(d, d + 24, v).ptr - d);
}

void TJsonEmitter::Hex(const void* data, size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  const auto* p = static_cast<const unsigned char*>(data);
  // Two digits per byte plus the two quotes; with size 0 the result is an empty JSON string.
  char* d = Reserve(size * 2 + 2);
  *d++ = '"';
  for (size_t i = 0; i < size; ++i) {
    *d++ = digits[p[i] >> 4];
    *d++ = digits[p[i] & 15];
  }
  *d = '"';
  fLength += size * 2 + 2;
}

// Only the length and the innermost count change, so containers opened after the offset must be
// closed again before the call. The values come from Size() and TopCount() taken earlier: after
// {"a":1 they are 6 and 1, and Rewind(6, 1) drops a following ,"b":2 while the next member still
// gets its comma.
void TJsonEmitter::Rewind(size_t offset, int32_t count) {
  VELMORAN_ASSERT(!fLevels.empty() && offset <= fLength, "JSON rewind outside the open container");
  fLength = offset;
  fLevels.back().Count = count;
}

// ---- Parsed document ---------------------------------------------------------------------------

namespace {
// Shared by documents that hold no parsed text, so Root() has a node to return even then.
const TJsonNode kEmptyObject = [] {
  TJsonNode node;
  node.Kind = TJsonNode::jObject;
  return node;
}();
}

// Searches in text order, so the first of several members with the same name wins; the others
// remain reachable through Children.
const TJsonNode* TJsonNode::Member(std::string_view name) const noexcept {
  if (Kind != jObject) return nullptr;
  for (uint32_t i = 0; i < Count; ++i)
    if (Children[i].NameView() == name) return &Children[i];
  return nullptr;
}

// Receives the reader's events and builds the tree from the leaves up. Stack holds finished
// values, Starts the stack size at which each open container began, Names that container's own
// name. For {"a":[1,2]} the two numbers are pushed, the end of the array replaces them by one node
// named "a", and the end of the object replaces that by the root.
struct TJsonSaxHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TJsonSaxHandler> {
  explicit TJsonSaxHandler(TJsonDocument& doc)
      : Doc(doc), Stack(doc.fStack), Starts(doc.fStarts), Names(doc.fNames) {
    Stack.clear();
    Starts.clear();
    Names.clear();
  }

  const char* Keep(const char* s, rapidjson::SizeType len, bool copy) {
    // Without copy the text lies in the document's buffer, which lives as long as the nodes, so
    // the pointer is kept. Otherwise it may vanish after the callback and is copied to the arena.
    if (!copy) return s;
    char* p = static_cast<char*>(Doc.fArena.allocate(len + 1, 1));
    std::memcpy(p, s, len);
    p[len] = '\0';
    return p;
  }
  bool Push(TJsonNode::TKind kind, const char* text = nullptr, uint32_t len = 0) {
    TJsonNode n;
    n.Kind = kind;
    n.Text = text;
    n.Length = len;
    n.Name = PendingName;
    n.NameLength = PendingLength;
    // The name is used up here, so that array elements and the next value do not inherit it.
    PendingName = nullptr;
    PendingLength = 0;
    Stack.push_back(n);
    return true;
  }
  bool Null() { return Push(TJsonNode::jNull); }
  bool Bool(bool b) { return Push(b ? TJsonNode::jTrue : TJsonNode::jFalse); }
  bool RawNumber(const char* s, rapidjson::SizeType len, bool copy) {
    return Push(TJsonNode::jNumber, Keep(s, len, copy), len);
  }
  bool String(const char* s, rapidjson::SizeType len, bool copy) {
    return Push(TJsonNode::jString, Keep(s, len, copy), len);
  }
  bool Key(const char* s, rapidjson::SizeType len, bool copy) {
    PendingName = Keep(s, len, copy);
    PendingLength = len;
    return true;
  }
  bool Start() {
    // Starts has one entry for each open container, so with 512 open the next is refused.
    // Returning false stops the reader, and TooDeep lets Parse tell this case from a syntax error.
    if (Starts.size() >= TJsonDocument::MaxDepth) {
      TooDeep = true;
      return false;
    }
    // The container's name must wait until its end, as the keys inside it overwrite PendingName.
    Names.push_back({PendingName, PendingLength});
    PendingName = nullptr;
    PendingLength = 0;
    Starts.push_back(Stack.size());
    return true;
  }
  bool Finish(TJsonNode::TKind kind) {
    const size_t start = Starts.back();
    Starts.pop_back();
    const size_t n = Stack.size() - start;
    TJsonNode* children = nullptr;
    if (n > 0) {
      children = static_cast<TJsonNode*>(Doc.fArena.allocate(n * sizeof(TJsonNode), alignof(TJsonNode)));
      // A flat copy is enough: names, texts and children are pointers into the buffer or the
      // arena, not into the stack, which is cut back next.
      std::memcpy(static_cast<void*>(children), Stack.data() + start, n * sizeof(TJsonNode));
    }
    Stack.resize(start);
    TJsonNode c;
    c.Kind = kind;
    c.Count = static_cast<uint32_t>(n);
    c.Children = children;
    c.Name = Names.back().first;
    c.NameLength = Names.back().second;
    Names.pop_back();
    Stack.push_back(c);
    return true;
  }
  bool StartObject() { return Start(); }
  bool EndObject(rapidjson::SizeType) { return Finish(TJsonNode::jObject); }
  bool StartArray() { return Start(); }
  bool EndArray(rapidjson::SizeType) { return Finish(TJsonNode::jArray); }

  TJsonDocument& Doc;
  std::vector<TJsonNode>& Stack;
  std::vector<size_t>& Starts;
  std::vector<std::pair<const char*, uint32_t>>& Names;
  const char* PendingName = nullptr;
  uint32_t PendingLength = 0;
  bool TooDeep = false;
};

TJsonDocument::TJsonDocument() : fRoot(&kEmptyObject) {}

void TJsonDocument::Clear() {
  // Releasing the arena invalidates nodes handed out earlier, so the root goes back to the static
  // empty object.
  fRoot = &kEmptyObject;
  fArena.release();
  // A document object may be kept for many texts: a large copy is not kept with it.
  if (fBuffer.capacity() > (size_t{1} << 20))
    std::vector<char>().swap(fBuffer);
  else
    fBuffer.clear();
  // The working stacks also keep their room only up to a limit, counted here in entries.
  if (fStack.capacity() > 4096) std::vector<TJsonNode>().swap(fStack);
  if (fStarts.capacity() > 4096) std::vector<size_t>().swap(fStarts);
  if (fNames.capacity() > 4096) std::vector<std::pair<const char*, uint32_t>>().swap(fNames);
}

void TJsonDocument::Parse(std::string_view text) {
  // From here until the new root is set at the end, the root is the empty object, so a failed
  // parse leaves an empty document.
  Clear();
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return;  // blank text reads as an empty document
  // Node lengths and counts are 32-bit, so longer texts are refused before anything is copied.
  if (text.size() >= UINT32_MAX) throw ESerializationError("Serialization: JSON text too large");
  fBuffer.reserve(text.size() + 1);  // the terminating NUL must not move the copy again
  fBuffer.assign(text.begin(), text.end());
  fBuffer.push_back('\0');
  // Strings are decoded over their own source, which works because the decoded form is never
  // longer. The buffer then holds the node texts and must not be changed while the tree is in use.
  rapidjson::InsituStringStream stream(fBuffer.data());
  rapidjson::Reader reader;
  TJsonSaxHandler handler(*this);
  // The recursive parser is bounded by the handler, which refuses to go deeper than
  // MaxDepth, so hostile nesting cannot exhaust the stack.
  constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  rapidjson::ParseResult result;
  try {
    result = reader.Parse<flags>(stream, handler);
  } catch (const EJsonParserFault&) {
    fArena.release();
    fBuffer.clear();
    throw ESerializationError("Serialization: JSON parser fault");
  }
  // The in-place stream ends at a NUL byte: text behind one is refused.
  if (result && stream.Tell() != text.size()) {
    fArena.release();
    fBuffer.clear();
    throw ESerializationError("Serialization: Invalid JSON text: NUL byte at offset " + std::to_string(stream.Tell()));
  }
  if (!result || handler.Stack.size() != 1) {
    fArena.release();
    fBuffer.clear();
    // Checked first, because the reader itself only reports that the handler stopped it.
    if (handler.TooDeep)
      throw ESerializationError("Serialization: JSON text nested deeper than " + std::to_string(MaxDepth) +
                                " levels");
    throw ESerializationError(std::string("Serialization: Invalid JSON text: ") +
                              rapidjson::GetParseError_En(result.Code()) + " (offset " +
                              std::to_string(result.Offset()) + ")");
  }
  // The root moves to the arena as well, since the stack is emptied here and reused by the next
  // text.
  auto* root = static_cast<TJsonNode*>(fArena.allocate(sizeof(TJsonNode), alignof(TJsonNode)));
  *root = handler.Stack.front();
  fRoot = root;
  fStack.clear();
}

// Copies the name, so the caller's view may go away afterwards. The old root is copied as a single
// node that shares its children, then gets the new name. On an empty document, the name "a" gives
// {"a":{}}.
void TJsonDocument::WrapRoot(std::string_view name) {
  char* n = static_cast<char*>(fArena.allocate(name.size() + 1, 1));
  std::memcpy(n, name.data(), name.size());
  n[name.size()] = '\0';
  auto* child = static_cast<TJsonNode*>(fArena.allocate(sizeof(TJsonNode), alignof(TJsonNode)));
  *child = *fRoot;
  child->Name = n;
  child->NameLength = static_cast<uint32_t>(name.size());
  auto* root = static_cast<TJsonNode*>(fArena.allocate(sizeof(TJsonNode), alignof(TJsonNode)));
  *root = TJsonNode{};
  root->Kind = TJsonNode::jObject;
  root->Count = 1;
  root->Children = child;
  fRoot = root;
}

void AppendNodeJson(std::string& out, const TJsonNode& node, TJsonMemberFilter filter) {
  switch (node.Kind) {
    case TJsonNode::jString: AppendJsonString(out, node.TextView(), true); return;
    case TJsonNode::jObject:
      out += '{';
      for (uint32_t i = 0; i < node.Count; ++i) {
        const TJsonNode& member = node.Children[i];
        if (i) out += ',';
        AppendJsonString(out, member.NameView(), true);
        out += ':';
        // The name is already written at this point, so a filter can replace a value but not drop
        // the member. Its text goes out unchecked and must be valid JSON; the replaced value is
        // not descended into.
        const std::string_view replaced = filter ? filter(node, member) : std::string_view();
        if (replaced.empty())
          AppendNodeJson(out, member, filter);
        else
          out += replaced;
      }
      out += '}';
      return;
    case TJsonNode::jArray:
      out += '[';
      for (uint32_t i = 0; i < node.Count; ++i) {
        if (i) out += ',';
        // Elements themselves are not offered to the filter, but members of objects among them
        // are.
        AppendNodeJson(out, node.Children[i], filter);
      }
      out += ']';
      return;
    // Numbers are written with their original literal, so 1.50 stays 1.50.
    default: out += node.ValueText(); return;
  }
}

}  // namespace velmoran
