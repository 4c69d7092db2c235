/*
 * Writes values, blocks and lists as a flat run of tagged little-endian records on the stream
 * bound by Prepare, and reads them back in the same order. A value write builds its record in
 * fRecord and flushes it in one piece, while WriteVariantRows measures a whole list first and then
 * fills it directly. A read call makes a TCursor at the stream's position, which checks lengths
 * against the bytes left and brings the stream up to date when it ends. Handles carry no position,
 * so the order of the calls decides what is read: the signature first, then each begin, its
 * content and its end. While reading, fDepth counts the open levels and turns an end of data
 * inside one into an error, and fLastPeekAt with fLastPeekIndex reveals a child that was looked at
 * but not read.
 */
#include "common/serialization/bin_serialization_context.h"

#include <bit>
#include <cstring>
#include <memory>

#include "common/serialization/bin_value_codec.h"
#include "common/serialization/serialization_helpers.h"
#include "common/serialization/variant_type_names.h"

namespace velmoran {

// Numbers are copied to and from the data as they lie in memory, without swapping bytes, so the
// byte order of the machine has to be that of the format.
static_assert(std::endian::native == std::endian::little, "the binary form is written little-endian");

namespace {


// The width of T is the width in the data, which is why callers name T wherever the value's own
// type could be of another size.
template <class T>
void Put(std::string& out, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.append(b, sizeof(T));
}

// A four-byte count of bytes and then the bytes, with no terminator: "ID" takes 4 + 2 = 6 bytes.
// The count is signed, hence the limit.
void PutShortText(std::string& out, std::string_view text) {
  if (text.size() > INT32_MAX) throw ESerializationError("Serialization: text too long for the binary form");
  Put<int32_t>(out, static_cast<int32_t>(text.size()));
  out.append(text);
}

// The count is in 16-bit units, not in bytes: "ab" is written as the count 2 followed by four
// bytes. The halved limit keeps the byte length within 32 bits as well.
void PutUtf16(std::string& out, std::u16string_view units) {
  if (units.size() > INT32_MAX / 2) throw ESerializationError("Serialization: text too long for the binary form");
  Put<int32_t>(out, static_cast<int32_t>(units.size()));
  out.append(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

void PutUtf16Text(std::string& out, std::string_view utf8) { PutUtf16(out, Utf8ToUtf16(utf8)); }

// Array elements of these types are stored as complete value elements, because their lengths
// differ; TakeVariant hands them back in an array of varOleStr.
bool IsStringElement(uint16_t t) { return t == varOleStr || t == varString || t == varUString; }

}  // namespace

// ---- Reading cursor -----------------------------------------------------------------------

// Reads from the bound stream for one operation. In-memory streams are read directly; the
// stream's position is brought up to date when the operation ends (also by an error).
class TBINSerializationContext::TCursor {
public:
  // Size and memory address are taken once, so the stream must not grow or move while a cursor
  // lives. Raises an error when no stream is bound.
  explicit TCursor(TBINSerializationContext& ctx) : fCtx(ctx), fStream(ctx.Stream()) {
    fStart = fPos = fStream.Position();
    fSize = fStream.Size();
    fMem = ctx.fMemory ? ctx.fMemory->Memory() : nullptr;
  }
  ~TCursor() {
    // In memory fPos runs ahead of the stream and is handed over here. Any other stream has moved
    // along with each read.
    if (fMem && fPos != fStart) fStream.SetPosition(fPos);
  }

  int64_t Pos() const noexcept { return fPos; }
  int64_t Left() const noexcept { return fSize > fPos ? fSize - fPos : 0; }
  bool AtEnd() const noexcept { return fPos >= fSize; }

  // Takes back what was read since pos, mostly a tag that proved not to be the wanted one.
  void Restore(int64_t pos) {
    fPos = pos;
    if (!fMem) fStream.SetPosition(pos);
  }

  [[noreturn]] void Truncated() const {
    throw ESerializationError("Serialization: the binary data ends unexpectedly at offset " + std::to_string(fPos));
  }
  [[noreturn]] void Invalid(const std::string& what, int64_t at) const {
    throw ESerializationError("Serialization: " + what + " at offset " + std::to_string(at) + " of the binary data");
  }

  void Raw(void* dst, int64_t n) {
    // Refused before anything is copied, so fPos stays put and the error names the offset where
    // the missing bytes should begin.
    if (n < 0 || Left() < n) Truncated();
    if (fMem)
      std::memcpy(dst, fMem + fPos, static_cast<size_t>(n));
    else
      fStream.ReadBuffer(dst, n);
    fPos += n;
  }
  void Skip(int64_t n) {
    if (n < 0 || Left() < n) Truncated();
    fPos += n;
    if (!fMem) fStream.SetPosition(fPos);
  }
  template <class T>
  T Get() {
    T v;
    // Short reads from memory are done on the spot. When too few bytes are left the call goes on
    // to Raw, which raises the error.
    if (fMem && Left() >= static_cast<int64_t>(sizeof(T))) {
      std::memcpy(&v, fMem + fPos, sizeof(T));
      fPos += static_cast<int64_t>(sizeof(T));
    } else {
      Raw(&v, sizeof(T));
    }
    return v;
  }
  uint8_t Tag() {
    const int64_t at = fPos;
    const uint8_t tag = Get<uint8_t>();
    // The check takes etValue as the highest tag; a new tag with a larger value has to raise this
    // limit. The error gives the offset of the tag itself, not of the byte after it.
    if (tag > etValue) Invalid("unknown tag " + std::to_string(tag), at);
    return tag;
  }
  // A count of items that each take at least `unit` bytes of what is left.
  int32_t Count(int64_t unit, const char* what) {
    const int64_t at = fPos;
    const int32_t n = Get<int32_t>();
    // The count is held against the bytes left before the caller allocates anything: a count of
    // 1000000 with unit 2 is refused when 500 bytes remain, so damaged data cannot ask for a huge
    // buffer. The product is formed in 64 bits because it could overflow 32.
    if (n < 0 || static_cast<int64_t>(n) * unit > Left()) Invalid(std::string("invalid ") + what + " " + std::to_string(n), at);
    return n;
  }
  std::string ShortText() {
    const int32_t n = Count(1, "length");
    std::string s(static_cast<size_t>(n), '\0');
    Raw(s.data(), n);
    return s;
  }
  void SkipShortText() {
    const int32_t n = Get<int32_t>();
    // The length word has been consumed by now, so its own offset is four bytes back.
    if (n < 0 || n > Left()) Invalid("invalid length " + std::to_string(n), fPos - 4);
    Skip(n);
  }
  std::u16string Utf16() {
    const int32_t n = Count(2, "length");
    std::u16string s(static_cast<size_t>(n), u'\0');
    Raw(s.data(), static_cast<int64_t>(n) * 2);
    return s;
  }
  std::string Utf16Text() {
    std::string text;
    Utf16Into(text);
    return text;
  }
  // A UTF-16 text decoded into out (emptied first).
  std::string_view Utf16Into(std::string& out) {
    const int32_t n = Count(2, "length");
    out.clear();
    // The raw units go to fRaw and not to out: for a stream that is not in memory View fills the
    // buffer it is given, and decoding then appends to out while it still reads the units.
    const std::string_view units = View(static_cast<int64_t>(n) * 2, fRaw);
    BinAppendUtf16AsUtf8(out, units.data(), static_cast<size_t>(n));
    return out;
  }
  // A short text; it stays valid until the next read of the cursor or of out.
  std::string_view ShortView(std::string& out) { return View(Count(1, "length"), out); }
  // The next n bytes: a view of the memory of an in-memory stream, else read into out.
  std::string_view View(int64_t n, std::string& out) {
    // Callers must use the returned view and not out, since out stays untouched when the bytes are
    // in memory.
    if (n < 0 || Left() < n) Truncated();
    if (fMem) {
      const std::string_view bytes(reinterpret_cast<const char*>(fMem + fPos), static_cast<size_t>(n));
      fPos += n;
      return bytes;
    }
    out.resize(static_cast<size_t>(n));
    Raw(out.data(), n);
    return out;
  }

  // In memory: skips a value element's tag and name when the bytes are all there and well
  // formed, and tells whether it did; anything else is left to the checked reads.
  bool SkipValueHeader() noexcept {
    // Five bytes are the tag and the length word of the name. The length is compared with Left() -
    // 5 instead of adding 5 to it, so a very large length cannot overflow.
    if (!fMem || Left() < 5 || fMem[fPos] != etValue) return false;
    int32_t n;
    std::memcpy(&n, fMem + fPos + 1, 4);
    if (n < 0 || n > Left() - 5) return false;
    fPos += 5 + static_cast<int64_t>(n);
    return true;
  }
  // In memory: the type word and payload of a number, a date, a boolean or a null made
  // straight into `out`, when the bytes are all there; false (nothing read) for any other
  // value.
  bool TakeScalar(std::vector<Variant>& out) {
    // The cursor moves only once a value has been made. After false it still stands on the type
    // word, so TakeVariant can read the value from its start and report it if it is cut short.
    if (!fMem || Left() < 2) return false;
    uint16_t type;
    std::memcpy(&type, fMem + fPos, 2);
    const uint8_t* p = fMem + fPos + 2;
    const int64_t left = Left() - 2;
    auto get32 = [p] {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    };
    auto get64 = [p] {
      double v;
      std::memcpy(&v, p, 8);
      return v;
    };
    int64_t size = 0;
    switch (type) {
      case varEmpty: out.emplace_back(); break;
      case varNull: out.push_back(Variant::Null()); break;
      // A smallint occupies four bytes in the data, like an integer, and is narrowed when it is
      // read.
      case varSmallint: if (left < 4) return false; out.emplace_back(static_cast<int16_t>(get32())); size = 4; break;
      case varInteger: if (left < 4) return false; out.emplace_back(get32()); size = 4; break;
      case varBoolean: if (left < 4) return false; out.emplace_back(get32() != 0); size = 4; break;
      case varDouble: if (left < 8) return false; out.emplace_back(get64()); size = 8; break;
      case varDate: if (left < 8) return false; out.push_back(Variant::FromDate(get64())); size = 8; break;
      case varInt64: {
        if (left < 8) return false;
        int64_t v;
        std::memcpy(&v, p, 8);
        out.emplace_back(v);
        size = 8;
        break;
      }
      default: return false;
    }
    // The type word and the payload together: a double moves the cursor by 10 bytes, a null by 2.
    fPos += 2 + size;
    return true;
  }

  // In memory: whole rows of columns value elements each, taken while every record is well
  // formed and every value is a number, a date, a boolean, a null, a text or a byte array.
  // Texts and byte arrays are decoded straight into their values, long ones in the arena.
  // Gives the count of rows taken; a row that holds anything else is left unread (and
  // nothing of it in values) for the checked reads.
  int32_t TakeRows(int32_t rows, int32_t columns, std::vector<Variant>& values, TVariantArena& arena,
                   std::string& scratch) {
    if (!fMem) return 0;
    const uint8_t* const end = fMem + fSize;
    // p stands at the start of the current row and q runs ahead inside it. p follows only when a
    // row is complete, so at the end fPos lands on the first row that was not taken.
    const uint8_t* p = fMem + fPos;
    auto get32 = [](const uint8_t* at) {
      int32_t v;
      std::memcpy(&v, at, 4);
      return v;
    };
    auto getDouble = [](const uint8_t* at) {
      double v;
      std::memcpy(&v, at, 8);
      return v;
    };
    auto getInt64 = [](const uint8_t* at) {
      int64_t v;
      std::memcpy(&v, at, 8);
      return v;
    };
    // A tag and a short text (the name) at p: the name skipped, or null when malformed.
    auto named = [end](const uint8_t* at, uint8_t tag) -> const uint8_t* {
      // Lengths are compared as distances to the end, so no address beyond the data is formed from
      // a damaged length.
      if (end - at < 5 || *at != tag) return nullptr;
      int32_t n;
      std::memcpy(&n, at + 1, 4);
      if (n < 0 || n > end - at - 5) return nullptr;
      return at + 5 + n;
    };
    int32_t r = 0;
    for (; r < rows; ++r) {
      // Marks where this row's values begin, so that a row broken off halfway can be removed
      // again.
      const size_t rowStart = values.size();
      const uint8_t* q = named(p, etBlockBegin);
      bool whole = q != nullptr;
      // The breaks inside the switch leave the switch only; it is whole turning false that ends
      // this loop.
      for (int32_t f = 0; whole && f < columns; ++f) {
        q = named(q, etValue);
        if (!q || end - q < 2) {
          whole = false;
          break;
        }
        uint16_t type;
        std::memcpy(&type, q, 2);
        q += 2;
        const int64_t left = end - q;
        switch (type) {
          case varEmpty: values.emplace_back(); break;
          case varNull: values.push_back(Variant::Null()); break;
          case varSmallint:
          case varInteger:
          case varShortInt:
          case varByte:
          case varWord:
          case varBoolean: {
            if (left < 4) {
              whole = false;
              break;
            }
            const int32_t v = get32(q);
            q += 4;
            // The six types share one four-byte payload and differ in what the number is narrowed
            // to.
            switch (type) {
              case varSmallint: values.emplace_back(static_cast<int16_t>(v)); break;
              case varInteger: values.emplace_back(v); break;
              case varShortInt: values.emplace_back(static_cast<int8_t>(v)); break;
              case varByte: values.emplace_back(static_cast<uint8_t>(v)); break;
              case varWord: values.emplace_back(static_cast<uint16_t>(v)); break;
              default: values.emplace_back(v != 0); break;
            }
            break;
          }
          case varSingle:
          case varDouble:
          case varCurrency:
          case varDate:
          case varLongWord:
          case varInt64:
          case varUInt64:
            if (left < 8) {
              whole = false;
              break;
            }
            // Single and currency come back as doubles and a long word as a 64-bit integer.
            // TakeVariant makes the same choices, so a number does not depend on which path read
            // it; a change here has to be made there too.
            if (type == varDate)
              values.push_back(Variant::FromDate(getDouble(q)));
            else if (type == varLongWord || type == varInt64)
              values.emplace_back(getInt64(q));
            else if (type == varUInt64)
              values.emplace_back(static_cast<uint64_t>(getInt64(q)));
            else
              values.emplace_back(getDouble(q));
            q += 8;
            break;
          case varOleStr:
          case varUString: {
            const int32_t n = left >= 4 ? get32(q) : -1;
            // Three units, for example, need six bytes behind the four of the count. The product
            // is taken in 64 bits, and -1 stands for a count that is itself cut off.
            if (n < 0 || static_cast<int64_t>(n) * 2 > left - 4) {
              whole = false;
              break;
            }
            const char* units = reinterpret_cast<const char*>(q + 4);
            q += 4 + static_cast<int64_t>(n) * 2;
            // ASCII text needs one byte for each unit, so its size is known beforehand and the
            // value's own buffer is filled directly. Other text is decoded into scratch first,
            // because its UTF-8 length is known only afterwards.
            if (BinUtf16IsAscii(units, static_cast<size_t>(n))) {
              char* text = values.emplace_back().PrepareText(type, static_cast<size_t>(n), &arena);
              BinNarrowAscii(text, units, static_cast<size_t>(n));
            } else {
              scratch.clear();
              BinAppendUtf16AsUtf8(scratch, units, static_cast<size_t>(n));
              char* text = values.emplace_back().PrepareText(type, scratch.size(), &arena);
              std::memcpy(text, scratch.data(), scratch.size());
            }
            break;
          }
          case varString:
          case varArray | varByte: {
            // A short text; a byte array has its element type first.
            if (type != varString) {
              // The element type follows the type word as a two-byte word, low byte first. If it
              // is not varByte the row is left to TakeVariant, which reports the contradiction.
              if (left < 2 || q[0] != varByte || q[1] != 0) {
                whole = false;
                break;
              }
              q += 2;
            }
            const int32_t n = end - q >= 4 ? get32(q) : -1;
            if (n < 0 || n > end - q - 4) {
              whole = false;
              break;
            }
            Variant& v = values.emplace_back();
            char* data = type == varString ? v.PrepareText(varString, static_cast<size_t>(n), &arena)
                                           : v.PrepareBytes(static_cast<size_t>(n), &arena);
            if (n > 0) std::memcpy(data, q + 4, static_cast<size_t>(n));
            q += 4 + n;
            break;
          }
          default: whole = false; break;
        }
      }
      // The end tag must come right after the last column. A row with more values fails here and
      // is then reported by ReadVariantRows.
      if (whole && (q == end || *q != etEnd)) whole = false;
      if (!whole) {
        values.erase(values.begin() + static_cast<ptrdiff_t>(rowStart), values.end());
        break;
      }
      p = q + 1;
    }
    fPos = p - fMem;
    return r;
  }

private:
  [[maybe_unused]] TBINSerializationContext& fCtx;
  TStream& fStream;
  const uint8_t* fMem = nullptr;
  std::string fRaw;  // bytes read from a stream that is not in memory
  // Compared with fPos at the end to see whether the operation consumed anything.
  int64_t fStart = 0;
  int64_t fPos = 0;
  int64_t fSize = 0;
};

// ---- Documents ----------------------------------------------------------------------------

TStream& TBINSerializationContext::Stream() {
  if (!fData) throw ESerializationError("Serialization: no stream is bound to the binary form");
  return *fData;
}

// Binds the stream without owning it: the caller keeps it alive for the operations that follow.
// fMemory stays null for a stream that is not in memory, which sends the cursor and WriteDirect
// down their buffered paths. The value -1 stands for no peek yet, as offsets start at 0.
void TBINSerializationContext::Prepare(TStream& stream, TObject*) {
  fData = &stream;
  fMemory = dynamic_cast<TMemoryStream*>(&stream);
  fDepth = 0;
  fLastPeekAt = -1;
  fLastPeekIndex = -1;
}

// Resets the state of a pass but leaves the stream bound.
void TBINSerializationContext::Clear() {
  fRecord.clear();
  fDepth = 0;
  fLastPeekAt = -1;
  fLastPeekIndex = -1;
}

// Zero without a stream, and also when the position lies beyond the end, so the answer is not
// negative.
int64_t TBINSerializationContext::Remaining() {
  if (!fData) return 0;
  const int64_t left = fData->Size() - fData->Position();
  return left > 0 ? left : 0;
}

// ---- Writing ------------------------------------------------------------------------------

void TBINSerializationContext::Flush() {
  // The record reaches the stream in one write after it is complete. An error raised while it is
  // being built therefore leaves no half record behind.
  Stream().WriteBuffer(fRecord);
  fRecord.clear();
}

// Clearing first also drops what a record that failed halfway left in the buffer. For the name
// "ID" this puts the tag, the length 2 in four bytes and two letters, seven bytes in front of the
// payload.
void TBINSerializationContext::BeginValue(std::string_view name) {
  fRecord.clear();
  fRecord.push_back(static_cast<char>(etValue));
  PutShortText(fRecord, name);
}

// No tag precedes the two texts, so they are recognized by their place alone and must come first
// in the stream. GetSignature reads them in the same order.
void TBINSerializationContext::SetSignature(const TSerializationSignature& signature) {
  fRecord.clear();
  PutShortText(fRecord, signature.Version);
  PutShortText(fRecord, signature.ClassName);
  Flush();
}

// One value element: its tag and name, the payload that put appends to the record, and the
// record appended to the stream. Handles carry no position: a write answers null.
template <class PutValue>
TElement TBINSerializationContext::WriteValue(std::string_view name, PutValue&& put) {
  BeginValue(name);
  put(fRecord);
  Flush();
  return nullptr;
}

// The element does not record the type of its payload, so each write must be met by the read of
// the same type. A boolean takes one byte here, while TakeVariant expects four for a varBoolean.
TElement TBINSerializationContext::WriteBoolean(TElement, std::string_view name, bool value, TSerializationAtributes) {
  return WriteValue(name, [&](std::string& out) { Put<uint8_t>(out, value ? 1 : 0); });
}

TElement TBINSerializationContext::WriteInteger(TElement, std::string_view name, int32_t value,
                                                TSerializationAtributes) {
  return WriteValue(name, [&](std::string& out) { Put(out, value); });
}

TElement TBINSerializationContext::WriteCardinal(TElement, std::string_view name, uint32_t value,
                                                 TSerializationAtributes) {
  return WriteValue(name, [&](std::string& out) { Put(out, value); });
}

TElement TBINSerializationContext::WriteInt64(TElement, std::string_view name, int64_t value, TSerializationAtributes) {
  return WriteValue(name, [&](std::string& out) { Put(out, value); });
}

TElement TBINSerializationContext::WriteUInt64(TElement, std::string_view name, uint64_t value,
                                               TSerializationAtributes) {
  return WriteValue(name, [&](std::string& out) { Put(out, value); });
}

TElement TBINSerializationContext::WriteDateTime(TElement, std::string_view name, TDateTime value,
                                                 TSerializationAtributes) {
  return WriteValue(name, [&](std::string& out) { Put<double>(out, value); });
}

TElement TBINSerializationContext::WriteDouble(TElement, std::string_view name, double value, TSerializationAtributes) {
  return WriteValue(name, [&](std::string& out) { Put(out, value); });
}

TElement TBINSerializationContext::WriteAnsiChar(TElement, std::string_view name, char value, TSerializationAtributes) {
  return WriteValue(name, [&](std::string& out) { out.push_back(value); });
}

TElement TBINSerializationContext::WriteWideChar(TElement, std::string_view name, char16_t value,
                                                 TSerializationAtributes) {
  return WriteValue(name, [&](std::string& out) { Put<uint16_t>(out, value); });
}

// The bytes are written as given, with a count of bytes. WriteUnicodeString converts to UTF-16 and
// counts units, so the two need different reads.
TElement TBINSerializationContext::WriteAnsiString(TElement, std::string_view name, std::string_view value,
                                                   TSerializationAtributes) {
  return WriteValue(name, [&](std::string& out) { PutShortText(out, value); });
}

TElement TBINSerializationContext::WriteUnicodeString(TElement, std::string_view name, std::string_view value,
                                                      TSerializationAtributes) {
  return WriteValue(name, [&](std::string& out) { PutUtf16Text(out, value); });
}

// Shares the UTF-16 form, so ReadWideString and ReadUnicodeString read the same bytes.
TElement TBINSerializationContext::WriteWideString(TElement parent, std::string_view name, std::string_view value,
                                                   TSerializationAtributes attributes) {
  return WriteUnicodeString(parent, name, value, attributes);
}

// The layout is that of a short text, which is why ReadBytes can take it back through ShortText.
// The size is unsigned but its count in the data is signed, hence the check.
TElement TBINSerializationContext::WriteBytes(TElement, std::string_view name, const void* data, uint32_t size,
                                              TSerializationAtributes) {
  if (size > INT32_MAX) throw ESerializationError("Serialization: byte block too large for the binary form");
  return WriteValue(name, [&](std::string& out) {
    Put<int32_t>(out, static_cast<int32_t>(size));
    out.append(static_cast<const char*>(data), size);
  });
}

namespace {

// Appends a value that BinVariantSize measured as size bytes.
void AppendVariant(std::string& out, const Variant& value, std::string_view name, size_t size) {
  // Room is made for the measured size and then filled in place. The assertion notices when
  // measuring and writing a value no longer agree.
  const size_t at = out.size();
  out.resize(at + size);
  char* const last = BinPutVariant(out.data() + at, value, name);
  VELMORAN_ASSERT(last == out.data() + out.size(), "a binary value fills the bytes measured for it");
}

}  // namespace

TElement TBINSerializationContext::WriteVariant(TElement, std::string_view name, const Variant& value,
                                                TSerializationAtributes) {
  BinVariantSize(value, name);  // raises for a value without binary form before anything is written
  return WriteValue(name, [&](std::string&) { PutVariant(name, value); });
}

// Appends the type word and payload of a variant (after its tag and name). Only values
// holding an object reference take the long way here: arrays of variants item by item and
// objects as their text.
void TBINSerializationContext::PutVariant(std::string_view name, const Variant& v) {
  if (const size_t size = BinVariantSize(v, name); size != kBinNoSize) {
    AppendVariant(fRecord, v, name, size);
    return;
  }
  if (v.IsArray()) {
    const size_t count = v.ArrayCount();
    // Type word, element type and count come in the order in which TakeVariant reads them; the
    // elements follow as complete value elements with names of their own.
    Put<uint16_t>(fRecord, v.Type());
    Put<uint16_t>(fRecord, v.ElementType());
    Put<int32_t>(fRecord, static_cast<int32_t>(count));
    const std::string elementName = TrimShortRight(name, 's');
    // The nested calls append to the same fRecord, so an array with arrays inside it still leaves
    // in a single write.
    for (size_t i = 0; i < count; ++i) {
      const std::string itemName = elementName + std::to_string(i);
      fRecord.push_back(static_cast<char>(etValue));
      PutShortText(fRecord, itemName);
      PutVariant(itemName, v.Element(i));
    }
    return;
  }
  // The object as text (one character per byte), as a following UTF-16 element.
  RefPtr<IInterface> intf = v.Interface();
  const std::string text = ObjectToString(dynamic_cast<TObject*>(intf.get()), fOptions);
  Put<uint16_t>(fRecord, v.Type());
  std::u16string units(text.size(), u'\0');
  // Each byte becomes one unit without any decoding: 0xC3 is written as 0x00C3, and TakeVariant
  // takes the low byte back. The cast to unsigned char prevents a signed char from being widened
  // to 0xFFC3.
  for (size_t i = 0; i < text.size(); ++i) units[i] = static_cast<unsigned char>(text[i]);
  fRecord.push_back(static_cast<char>(etValue));
  PutShortText(fRecord, name);
  PutUtf16(fRecord, units);
}

// The fill callback has to write exactly size bytes and return the address behind the last one.
// With a memory stream it works in the stream's own claimed room, which spares a copy; other
// streams get one write from a temporary buffer.
template <class Fill>
void TBINSerializationContext::WriteDirect(size_t size, Fill&& fill) {
  TStream& stream = Stream();
  if (fMemory) {
    char* const out = reinterpret_cast<char*>(fMemory->Claim(static_cast<int64_t>(size)));
    const char* const last = fill(out);
    VELMORAN_ASSERT(last == out + size, "a binary list fills the bytes measured for it");
    return;
  }
  std::unique_ptr<char[]> buffer(new char[size]);
  const char* const last = fill(buffer.get());
  VELMORAN_ASSERT(last == buffer.get() + size, "a binary list fills the bytes measured for it");
  stream.WriteBuffer(buffer.get(), static_cast<int64_t>(size));
}

// Writes a table of values as a list in two passes, the first measuring and the second filling.
// The values lie row after row, so row r and column k are at r * columns + k: with 3 columns, row
// 2 and column 1 are at 7.
void TBINSerializationContext::WriteVariantRows(std::string_view listName, std::string_view rowName,
                                                const std::vector<std::string>& columnNames, const Variant* values,
                                                int32_t rows) {
  const size_t columns = columnNames.size();
  // Each column's value elements start with the same tag and name.
  std::string headers;
  // Where each column's header ends within headers. For the columns "A" and "BC" the headers take
  // 6 and 7 bytes, so the ends are 6 and 13.
  std::vector<size_t> headerEnds(columns);
  for (size_t k = 0; k < columns; ++k) {
    headers.push_back(static_cast<char>(etValue));
    PutShortText(headers, columnNames[k]);
    headerEnds[k] = headers.size();
  }
  size_t size = 1 + BinShortTextSize(listName) + 4 + 1;  // list start and end
  bool holdsObjects = false;
  for (int32_t r = 0; r < rows && !holdsObjects; ++r) {
    // Begin tag, indexed name, the headers of its columns and the end tag. A row has no child
    // count, just as WriteListElementBegin writes none.
    size += 1 + BinIndexedNameSize(rowName, static_cast<size_t>(r)) + headers.size() + 1;
    const Variant* row = values + static_cast<size_t>(r) * columns;
    for (size_t k = 0; k < columns; ++k) {
      const size_t valueSize = BinVariantSize(row[k], columnNames[k]);
      // The sum loses its meaning once this is added, but it is then not used: the way for objects
      // needs no size.
      if (valueSize == kBinNoSize) holdsObjects = true;
      size += valueSize;
    }
  }
  // Nothing has reached the stream by now, so the list can still be written the slow way. Both
  // ways have to give the same layout, as ReadVariantRows reads either.
  if (holdsObjects) {
    // Objects are written as texts of their own: element by element.
    TElement list = WriteListBegin(nullptr, listName, rows, {saCollection});
    for (int32_t r = 0; r < rows; ++r) {
      TElement row = WriteListElementBegin(list, rowName, r, {saCollectionItem});
      for (size_t k = 0; k < columns; ++k)
        WriteVariant(row, columnNames[k], values[static_cast<size_t>(r) * columns + k], {saValue});
      WriteListElementEnd(row);
    }
    WriteListEnd(list);
    return;
  }
  // The views point into headers, which must not change from here on. The loop sets start to the
  // end of the column just handled and then moves on to the next: 0 to 6, then 6 to 13 in the
  // example above.
  std::vector<std::string_view> headerViews(columns);
  for (size_t k = 0, start = 0; k < columns; start = headerEnds[k++])
    headerViews[k] = std::string_view(headers).substr(start, headerEnds[k] - start);
  WriteDirect(size, [&](char* out) {
    *out++ = static_cast<char>(etBlockBegin);
    out = BinPutShortText(out, listName);
    out = BinPut<int32_t>(out, rows);
    // The row's index in decimal, counted up row by row.
    char digits[16] = {'0'};
    size_t digitCount = 1;
    for (int32_t r = 0; r < rows; ++r) {
      *out++ = static_cast<char>(etBlockBegin);
      // The length covers the row name and the digits: "Row" with index 12 gives 5.
      out = BinPut<int32_t>(out, static_cast<int32_t>(rowName.size() + digitCount));
      out = BinPutBytes(out, rowName);
      out = BinPutBytes(out, std::string_view(digits, digitCount));
      // Trailing nines turn into zeros until a smaller digit is met, which is then raised: 199
      // becomes 200.
      size_t d = digitCount;
      while (d > 0 && digits[d - 1] == '9') digits[--d] = '0';
      // The number consisted of nines only, so 99 now reads 00. The digits move one place to the
      // right and a 1 goes in front, giving 100; memmove still gets the old count, as the
      // increment takes effect after its value is used.
      if (d == 0) {
        std::memmove(digits + 1, digits, digitCount++);
        digits[0] = '1';
      } else {
        ++digits[d - 1];
      }
      const Variant* row = values + static_cast<size_t>(r) * columns;
      for (size_t k = 0; k < columns; ++k) {
        out = BinPutBytes(out, headerViews[k]);
        out = BinPutVariant(out, row[k], columnNames[k]);
      }
      *out++ = static_cast<char>(etEnd);
    }
    *out++ = static_cast<char>(etEnd);
    return out;
  });
}

// The child count lies between the name and the first child. The returned marker says only that
// the block was opened; it is not null but points to no place in the stream.
TElement TBINSerializationContext::WriteBlockBegin(TElement, std::string_view name, int32_t count,
                                                   TSerializationAtributes) {
  fRecord.clear();
  fRecord.push_back(static_cast<char>(etBlockBegin));
  PutShortText(fRecord, name);
  Put<int32_t>(fRecord, count);
  Flush();
  return &fMarker;
}

// An end is a single byte without a name, so the stream itself does not tell which block it
// closes; begins and ends have to be paired by the caller.
void TBINSerializationContext::WriteBlockEnd(TElement, std::string_view) {
  const char tag = static_cast<char>(etEnd);
  Stream().WriteBuffer(&tag, 1);
}

TElement TBINSerializationContext::WriteListBegin(TElement parent, std::string_view name, int32_t count,
                                                  TSerializationAtributes attributes) {
  return WriteBlockBegin(parent, name, count, attributes);
}

// Unlike WriteBlockBegin this writes no child count, and ReadListElementBegin expects none. A
// change to one of them must be made in the other and in the two row routines.
TElement TBINSerializationContext::WriteListElementBegin(TElement, std::string_view name, int32_t index,
                                                         TSerializationAtributes) {
  fRecord.clear();
  fRecord.push_back(static_cast<char>(etBlockBegin));
  PutShortText(fRecord, std::string(name) + std::to_string(index));
  Flush();
  return &fMarker;
}

void TBINSerializationContext::WriteListElementEnd(TElement element) { WriteBlockEnd(element, {}); }
void TBINSerializationContext::WriteListEnd(TElement list) { WriteBlockEnd(list, {}); }

// ---- Reading: structure ---------------------------------------------------------------------

void TBINSerializationContext::GetSignature(TSerializationSignature& signature) {
  TCursor in(*this);
  if (in.AtEnd()) return;  // an empty stream is an empty document
  // Both texts are read into locals first, so a damaged second text leaves the caller's signature
  // as it was.
  std::string version = in.ShortText();
  std::string className = in.ShortText();
  signature.Version = std::move(version);
  signature.ClassName = std::move(className);
}

// Peeks at the next child: tag, name and count are read and the position is put back, so asking
// again with the same index gives the same answer. Null means that the level has no further child,
// and its end tag is left for ReadBlockEnd.
TElement TBINSerializationContext::GetChildElementInfo(TElement, int32_t index, TSerializationChildElementInfo* info) {
  TCursor in(*this);
  for (;;) {
    if (in.AtEnd()) {
      if (fDepth > 0) in.Truncated();
      return nullptr;
    }
    const int64_t at = in.Pos();
    const uint8_t tag = in.Tag();
    if (tag == etEnd) {
      in.Restore(at);
      return nullptr;
    }
    std::string name = in.ShortText();
    int32_t count = 0;
    if (tag == etBlockBegin) count = in.Count(1, "child count");
    // The same offset with a higher index means that the caller went on to the next child while
    // the stream stood still, as when index 0 and then index 1 are both asked at offset 40.
    const bool stuck = at == fLastPeekAt && index > fLastPeekIndex;
    if (stuck) {
      // The element peeked last time was not read. An empty block (an object property
      // that was null when written) can be stepped over; anything else cannot.
      if (tag == etBlockBegin && !in.AtEnd() && in.Tag() == etEnd) {
        // The cursor is now behind the empty block, so the next round looks at the element after
        // it.
        fLastPeekAt = -1;
        continue;
      }
      in.Invalid("the element \"" + name + "\" was not read and cannot be skipped", at);
    }
    in.Restore(at);
    fLastPeekAt = at;
    fLastPeekIndex = index;
    if (info) {
      // Only the name reported to the caller is cut; the record in the stream keeps its full
      // length.
      if (name.size() > 255) name.resize(255);
      info->Name = std::move(name);
      info->Attr = {};
      info->Count = count;
    }
    return &fMarker;
  }
}

// This look must not count as a visit to a child, so the memory of the last peek is saved and put
// back. The index -1 cannot exceed the stored one, which keeps the call from being taken for a
// skipped element.
void TBINSerializationContext::GetElementInfo(TElement element, TSerializationChildElementInfo& info) {
  const int64_t lastAt = fLastPeekAt;
  const int32_t lastIndex = fLastPeekIndex;
  GetChildElementInfo(element, -1, &info);
  fLastPeekAt = lastAt;
  fLastPeekIndex = lastIndex;
}

// Consumes nothing. The answer is false only for a block whose child count is above zero.
bool TBINSerializationContext::IsElementEmpty(TElement) {
  TCursor in(*this);
  if (in.AtEnd()) return true;
  const int64_t at = in.Pos();
  const uint8_t tag = in.Tag();
  bool empty = true;
  if (tag == etBlockBegin) {
    in.SkipShortText();
    empty = in.Count(1, "child count") == 0;
  }
  in.Restore(at);
  return empty;
}

// When the next element is no block, null is returned and nothing is consumed, so the caller may
// try another read. At the end of the data null is an answer only outside every level; inside one
// the data is cut off. The child count is checked and then passed over.
TElement TBINSerializationContext::ReadBlockBegin(TElement) {
  TCursor in(*this);
  if (in.AtEnd()) {
    if (fDepth > 0) in.Truncated();
    return nullptr;
  }
  const int64_t at = in.Pos();
  if (in.Tag() != etBlockBegin) {
    in.Restore(at);
    return nullptr;
  }
  in.SkipShortText();
  in.Count(1, "child count");
  ++fDepth;
  return &fMarker;
}

// Works like ReadBlockBegin but hands out the count, which is set only when the list is entered;
// with null the caller's variable keeps its value.
TElement TBINSerializationContext::ReadListBegin(TElement, std::string_view, int32_t& count) {
  TCursor in(*this);
  if (in.AtEnd()) {
    if (fDepth > 0) in.Truncated();
    return nullptr;
  }
  const int64_t at = in.Pos();
  if (in.Tag() != etBlockBegin) {
    in.Restore(at);
    return nullptr;
  }
  in.SkipShortText();
  count = in.Count(1, "list count");
  ++fDepth;
  return &fMarker;
}

// Goes straight from the name to the content, because a list element carries no child count.
TElement TBINSerializationContext::ReadListElementBegin(TElement, int32_t) {
  TCursor in(*this);
  if (in.AtEnd()) {
    if (fDepth > 0) in.Truncated();
    return nullptr;
  }
  const int64_t at = in.Pos();
  if (in.Tag() != etBlockBegin) {
    in.Restore(at);
    return nullptr;
  }
  in.SkipShortText();
  ++fDepth;
  return &fMarker;
}

// Null with the position unchanged shows that the level still has unread children. The depth is
// tested before it is lowered, because ValueHeader may have consumed the end tag of a level and
// counted it already.
TElement TBINSerializationContext::ReadBlockEnd(TElement) {
  TCursor in(*this);
  if (in.AtEnd()) {
    if (fDepth > 0) in.Truncated();
    return nullptr;
  }
  const int64_t at = in.Pos();
  if (in.Tag() != etEnd) {
    in.Restore(at);
    return nullptr;
  }
  if (fDepth > 0) --fDepth;
  return &fMarker;
}

TElement TBINSerializationContext::ReadListElementEnd(TElement list) { return ReadBlockEnd(list); }
TElement TBINSerializationContext::ReadListEnd(TElement parent) { return ReadBlockEnd(parent); }

// ---- Reading: values ------------------------------------------------------------------------

namespace {

// Consumes the tag of a value element and its name. False (and the tag consumed) when the
// next record is no value element; an end tag consumed that way closes its level.
bool ValueHeader(auto& in, int32_t& depth) {
  if (in.AtEnd()) {
    if (depth > 0) in.Truncated();
    return false;
  }
  const uint8_t tag = in.Tag();
  if (tag != TBINSerializationContext::etValue) {
    if (tag == TBINSerializationContext::etEnd && depth > 0) --depth;
    return false;
  }
  in.SkipShortText();
  return true;
}

}  // namespace

// Reads the rows of a list that ReadListBegin has opened and appends their values row after row;
// the list's own end is left for ReadListEnd. Each row is opened and closed here, so fDepth does
// not change. TakeRows is tried once, and from the first row it leaves the rows are read value by
// value, with errors that name the row.
void TBINSerializationContext::ReadVariantRows(int32_t rows, int32_t columns, std::vector<Variant>& values) {
  TCursor in(*this);
  auto next = [&in](uint8_t expected) {
    if (in.AtEnd()) in.Truncated();
    return in.Tag() == expected;
  };
  TVariantArena arena;
  for (int32_t r = in.TakeRows(rows, columns, values, arena, fText); r < rows; ++r) {
    const int64_t rowAt = in.Pos();
    if (!next(etBlockBegin)) in.Invalid("row " + std::to_string(r) + " is missing", rowAt);
    in.SkipShortText();
    for (int32_t f = 0; f < columns; ++f) {
      // A false answer has consumed nothing, so the checked reads start at the same tag and can
      // say what is wrong.
      if (!in.SkipValueHeader()) {
        const int64_t at = in.Pos();
        if (!next(etValue)) in.Invalid("row " + std::to_string(r) + " ends before its value " + std::to_string(f), at);
        in.SkipShortText();
      }
      if (!in.TakeScalar(values)) values.push_back(TakeVariant(in, 0));
    }
    const int64_t endAt = in.Pos();
    if (!next(etEnd))
      in.Invalid("row " + std::to_string(r) + " holds more values than the " + std::to_string(columns) + " columns", endAt);
  }
}

// The common body of the typed reads. The value is assigned after its payload has been read in
// full, so it keeps its old content when null is returned or an error is raised.
#define VELMORAN_BIN_READ(Type, expr)                                                                  \
  TCursor in(*this);                                                                                   \
  if (!ValueHeader(in, fDepth)) return nullptr;                                                        \
  value = (expr);                                                                                      \
  return &fMarker;

TElement TBINSerializationContext::ReadBoolean(TElement, int32_t, bool& value) {
  VELMORAN_BIN_READ(bool, in.Get<uint8_t>() != 0)
}
TElement TBINSerializationContext::ReadInteger(TElement, int32_t, int32_t& value) {
  VELMORAN_BIN_READ(int32_t, in.Get<int32_t>())
}
TElement TBINSerializationContext::ReadCardinal(TElement, int32_t, uint32_t& value) {
  VELMORAN_BIN_READ(uint32_t, in.Get<uint32_t>())
}
TElement TBINSerializationContext::ReadInt64(TElement, int32_t, int64_t& value) {
  VELMORAN_BIN_READ(int64_t, in.Get<int64_t>())
}
TElement TBINSerializationContext::ReadUInt64(TElement, int32_t, uint64_t& value) {
  VELMORAN_BIN_READ(uint64_t, in.Get<uint64_t>())
}
TElement TBINSerializationContext::ReadDateTime(TElement, int32_t, TDateTime& value) {
  VELMORAN_BIN_READ(TDateTime, in.Get<double>())
}
TElement TBINSerializationContext::ReadDouble(TElement, int32_t, double& value) {
  VELMORAN_BIN_READ(double, in.Get<double>())
}
TElement TBINSerializationContext::ReadAnsiChar(TElement, int32_t, char& value) {
  VELMORAN_BIN_READ(char, static_cast<char>(in.Get<uint8_t>()))
}
TElement TBINSerializationContext::ReadWideChar(TElement, int32_t, char16_t& value) {
  VELMORAN_BIN_READ(char16_t, static_cast<char16_t>(in.Get<uint16_t>()))
}
TElement TBINSerializationContext::ReadAnsiString(TElement, int32_t, std::string& value) {
  VELMORAN_BIN_READ(std::string, in.ShortText())
}
TElement TBINSerializationContext::ReadUnicodeString(TElement, int32_t, std::string& value) {
  VELMORAN_BIN_READ(std::string, in.Utf16Text())
}
TElement TBINSerializationContext::ReadWideString(TElement, int32_t, std::string& value) {
  VELMORAN_BIN_READ(std::string, in.Utf16Text())
}
TElement TBINSerializationContext::ReadBytes(TElement, int32_t, std::string& value) {
  VELMORAN_BIN_READ(std::string, in.ShortText())
}
TElement TBINSerializationContext::ReadVariant(TElement, int32_t, Variant& value) {
  VELMORAN_BIN_READ(Variant, TakeVariant(in, 0))
}

#undef VELMORAN_BIN_READ

// Reads a variant's type word and payload (its tag and name are consumed).
Variant TBINSerializationContext::TakeVariant(TCursor& in, int depth) {
  // Arrays of variants call this again for each element, so the limit bounds the stack that nested
  // data can use. The outer callers start at 0.
  if (depth > MaxVariantDepth) throw ESerializationError("Serialization: variant arrays nest too deep");
  const int64_t at = in.Pos();
  const uint16_t type = in.Get<uint16_t>();
  if (type & varArray) {
    if (type & ~(varArray | varTypeMask)) UnsupportedVariant();
    const uint16_t element = in.Get<uint16_t>();
    // The element type is in the data twice, within the type word and on its own; a difference
    // shows that the data is damaged or misread.
    if (element != (type & varTypeMask)) in.Invalid("array type word and element type differ", at);
    // Variants and texts differ in length, so each is a complete element of at least 1 + 4 + 2 = 7
    // bytes: tag, name length and type word. Other elements have a fixed size and lie packed
    // without tags.
    const bool complete = element == varVariant || IsStringElement(element);
    const int size = complete ? 0 : VarTypeElementSize(element);
    if (!complete && size <= 0) UnsupportedVariant();
    // Complete elements take at least a tag, a name count and a payload count or type.
    const int32_t count = in.Count(complete ? 7 : size, "array count");
    if (!complete) {
      // The packed elements are taken in one piece: three elements of four bytes are a view of 12
      // bytes. The size was checked by Count, so a damaged count has already been refused.
      const std::string_view data = in.View(static_cast<int64_t>(count) * size, fText);
      return element == varByte ? Variant::FromBytes(data) : Variant::FromArrayData(element, data);
    }
    // Text arrays of each kind come back as varOleStr, whichever text type was written.
    Variant a = Variant::CreateArray(element == varVariant ? varVariant : varOleStr, static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const int64_t itemAt = in.Pos();
      if (in.Tag() != etValue) in.Invalid("array element " + std::to_string(i) + " is missing", itemAt);
      in.SkipShortText();
      if (element == varVariant)
        a.SetElement(static_cast<size_t>(i), TakeVariant(in, depth + 1));
      else if (element == varString)
        a.SetElement(static_cast<size_t>(i), Variant::FromString(in.ShortView(fText), varOleStr));
      else
        a.SetElement(static_cast<size_t>(i), Variant::FromString(in.Utf16Into(fText), varOleStr));
    }
    return a;
  }
  switch (type) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    // The small integer types occupy four bytes in the data. Reading just their own width would
    // leave the cursor in the middle of the payload and spoil every read after it.
    case varSmallint: return Variant(static_cast<int16_t>(in.Get<int32_t>()));
    case varInteger: return Variant(in.Get<int32_t>());
    case varShortInt: return Variant(static_cast<int8_t>(in.Get<int32_t>()));
    case varByte: return Variant(static_cast<uint8_t>(in.Get<int32_t>()));
    case varWord: return Variant(static_cast<uint16_t>(in.Get<int32_t>()));
    case varBoolean: return Variant(in.Get<int32_t>() != 0);
    case varSingle:
    case varDouble:
    case varCurrency: return Variant(in.Get<double>());
    case varDate: return Variant::FromDate(in.Get<double>());
    case varOleStr: return Variant::FromString(in.Utf16Into(fText), varOleStr);
    case varString: return Variant::FromString(in.ShortView(fText), varString);
    case varUString: return Variant(in.Utf16Into(fText));
    case varLongWord:
    case varInt64: return Variant(in.Get<int64_t>());
    case varUInt64: return Variant(in.Get<uint64_t>());
    case varUnknown: {
      // An object was written as its text in a following UTF-16 element: the text comes
      // back as an 8-bit string (one character per byte), ready for StringToObject.
      const int64_t textAt = in.Pos();
      if (in.Tag() != etValue) in.Invalid("the text of an object value is missing", textAt);
      in.SkipShortText();
      const std::u16string units = in.Utf16();
      std::string bytes(units.size(), '\0');
      // Reverses the widening done in PutVariant: the unit 0x00C3 gives the byte 0xC3 again.
      for (size_t i = 0; i < units.size(); ++i) bytes[i] = static_cast<char>(units[i] & 0xFF);
      return Variant::FromString(std::move(bytes), varString);
    }
    default: UnsupportedVariant();
  }
}

}  // namespace velmoran
