// The JSON text layer under the JSON form: number and string formatting, the streaming
// emitter that writes compact or indented text byte for byte, and the parsed document
// (RapidJSON's SAX reader into an order-preserving tree that keeps every number literal
// exactly as it stands in the text).
//
// Threads: an emitter or a document is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmoran {

// ---- Formatting ------------------------------------------------------------------------------

// The general decimal form with "." and up to 15 significant digits ("0.1", "1E20",
// "1.5E-5", "NAN", "INF", "-INF").
std::string FloatToText(double value);
// As FloatToText, with ".0" appended to a whole value written without exponent ("5.0").
std::string FloatToJsonText(double value);
// Two upper-case hexadecimal digits per byte.
std::string BytesToHex(const void* data, size_t size);
void AppendHex(std::string& out, const void* data, size_t size);
// Decodes size/2 bytes (a final odd digit is ignored); false on a character that is no
// hexadecimal digit.
bool HexToBytes(std::string_view hex, std::string& bytes);

// Appends the text as a JSON string literal with its quotes. Quotation mark, backslash,
// backspace, tab, line feed, form feed and carriage return get their two-character
// escapes; other characters below U+0020 become \u00XX. With asciiOnly every character
// above U+007F becomes \uXXXX (upper-case digits; outside the basic plane as two
// surrogates; bytes that are no UTF-8 as U+FFFD); otherwise the UTF-8 bytes stay.
void AppendJsonString(std::string& out, std::string_view utf8, bool asciiOnly);
// The same into a buffer of at least JsonStringBound(utf8.size()) bytes; returns the
// number of bytes written.
size_t EscapeJsonString(char* out, std::string_view utf8, bool asciiOnly) noexcept;
constexpr size_t JsonStringBound(size_t size) noexcept { return size * 6 + 2; }

// A text quoted for an error message, cut after 100 bytes.
std::string QuoteForError(std::string_view text);

// ---- Emitter ---------------------------------------------------------------------------------

// Writes JSON text as it goes. Compact text has no whitespace; indented text puts every
// member and element on a line of its own, 4 blanks per level, ": " after member names,
// CR LF line breaks and the closing bracket on a line of its own ("{}" / "[]" when empty).
class TJsonEmitter {
public:
  explicit TJsonEmitter(bool pretty = false, bool asciiOnly = true) : fPretty(pretty), fAscii(asciiOnly) {}

  // Empties the emitter; its buffer is kept for the next text unless it grew large.
  void Reset() {
    fLength = 0;
    fLevels.clear();
    if (fBuffer.size() > kKeptBuffer) std::string().swap(fBuffer);
  }
  // The text written so far; TakeText hands it over and leaves the emitter empty.
  size_t Size() const noexcept { return fLength; }
  std::string TakeText();
  // The text written so far, valid until the next change.
  std::string_view Text() const noexcept { return std::string_view(fBuffer.data(), fLength); }
  bool Pretty() const noexcept { return fPretty; }
  size_t Depth() const noexcept { return fLevels.size(); }
  bool InArray() const noexcept { return !fLevels.empty() && fLevels.back().Array; }
  int32_t TopCount() const noexcept { return fLevels.empty() ? 0 : fLevels.back().Count; }

  // Starts a member of the open object: separator, line break, indentation, name.
  void Member(std::string_view name);
  // Starts an element of the open array (nothing at the top level).
  void Element();
  void BeginObject() { Put('{'); fLevels.push_back({false, 0}); }
  void BeginArray() { Put('['); fLevels.push_back({true, 0}); }
  void End();
  void String(std::string_view utf8) {
    char* d = Reserve(JsonStringBound(utf8.size()));
    fLength += EscapeJsonString(d, utf8, fAscii);
  }
  void Raw(std::string_view literal) {
    if (literal.empty()) return;
    char* d = Reserve(literal.size());
    std::memcpy(d, literal.data(), literal.size());
    fLength += literal.size();
  }
  void Int64(int64_t v);
  void UInt64(uint64_t v);
  // A string of two upper-case hexadecimal digits per byte.
  void Hex(const void* data, size_t size);

  // Takes back everything written after `offset` in the open container, whose member
  // count becomes `count`.
  void Rewind(size_t offset, int32_t count);

private:
  struct Level {
    bool Array;
    int32_t Count;
  };
  // Room for n more bytes at the end; returns where they go.
  char* Reserve(size_t n) {
    if (fLength + n > fBuffer.size()) Grow(n);
    return fBuffer.data() + fLength;
  }
  void Grow(size_t n);
  void Put(char c) {
    *Reserve(1) = c;
    ++fLength;
  }
  void NewLine();

  static constexpr size_t kKeptBuffer = size_t{1} << 20;

  bool fPretty;
  bool fAscii;
  std::string fBuffer;  // capacity in use; the text is its first fLength bytes
  size_t fLength = 0;
  std::vector<Level> fLevels;
};

// ---- Parsed document ---------------------------------------------------------------------------

struct TJsonNode {
  enum TKind : uint8_t { jNull, jFalse, jTrue, jNumber, jString, jObject, jArray };
  TKind Kind = jNull;
  uint32_t Count = 0;       // members of an object, elements of an array
  uint32_t Length = 0;      // of Text
  uint32_t NameLength = 0;  // of Name
  const char* Name = nullptr;  // the member name within an object
  union {
    const char* Text = nullptr;        // string content or number literal
    const TJsonNode* Children;         // objects and arrays
  };

  std::string_view TextView() const noexcept {
    return IsContainer() || !Text ? std::string_view() : std::string_view(Text, Length);
  }
  std::string_view NameView() const noexcept { return {Name ? Name : "", NameLength}; }
  bool IsContainer() const noexcept { return Kind == jObject || Kind == jArray; }
  // The first member of that exact name; nullptr when none (or no object).
  const TJsonNode* Member(std::string_view name) const noexcept;
  // The value's text: a string's content, a number's literal, "true", "false", "null";
  // empty for objects and arrays.
  std::string_view ValueText() const noexcept {
    switch (Kind) {
      case jString:
      case jNumber: return TextView();
      case jTrue: return "true";
      case jFalse: return "false";
      case jNull: return "null";
      default: return {};
    }
  }
};

class TJsonDocument {
public:
  // Deeper nesting than this is refused.
  static constexpr uint32_t MaxDepth = 512;

  TJsonDocument();
  TJsonDocument(const TJsonDocument&) = delete;
  TJsonDocument& operator=(const TJsonDocument&) = delete;

  // Parses the text (copied). Empty or blank text gives an empty object. Text that is
  // not well-formed JSON, holds a NUL byte or nests deeper than MaxDepth raises
  // ESerializationError naming the fault and its byte offset.
  void Parse(std::string_view text);
  void Clear();
  const TJsonNode* Root() const noexcept { return fRoot; }
  // Makes the root an object with one member `name` holding the old root.
  void WrapRoot(std::string_view name);

private:
  friend struct TJsonSaxHandler;
  // The arena's first block: a small document's nodes and copies need no allocation.
  alignas(std::max_align_t) char fFirstBlock[2048];
  std::pmr::monotonic_buffer_resource fArena{fFirstBlock, sizeof fFirstBlock};
  std::vector<char> fBuffer;
  const TJsonNode* fRoot;
  // The parser's working stacks, kept with their room for the next text.
  std::vector<TJsonNode> fStack;
  std::vector<size_t> fStarts;
  std::vector<std::pair<const char*, uint32_t>> fNames;
};

// Decides what is written for a member of an object: a JSON literal in place of its value,
// or an empty view for the value itself.
using TJsonMemberFilter = std::string_view (*)(const TJsonNode& object, const TJsonNode& member);

// Appends the node as compact, ASCII-only JSON text; a filter sees every member of every
// object within it.
void AppendNodeJson(std::string& out, const TJsonNode& node, TJsonMemberFilter filter = nullptr);

}  // namespace velmoran
