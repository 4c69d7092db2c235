// Values of the tagged binary form measured and written straight into a buffer sized for
// them: every ...Size function gives the exact byte count that its Put... twin writes, so a
// writer can measure a whole document first and then fill one block without growing it.
// Integers are little-endian; "short text" is an int32 byte count and the bytes, "UTF-16
// text" an int32 count of UTF-16 code units and the units (malformed UTF-8 becomes U+FFFD
// as everywhere else).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/base/variant.h"

namespace velmoran {

// BinVariantSize of a value that holds an object reference somewhere: the context writes
// such values itself (the object's text follows as an element of its own).
inline constexpr size_t kBinNoSize = SIZE_MAX;

template <class T>
inline char* BinPut(char* out, T value) noexcept {
  std::memcpy(out, &value, sizeof(T));
  return out + sizeof(T);
}

// Names, short texts and hashes are a few bytes each: those are copied by fixed-size
// moves (which the compiler inlines) rather than a call per copy.
inline char* BinPutBytes(char* out, std::string_view bytes) noexcept {
  const size_t n = bytes.size();
  const char* in = bytes.data();
  if (n > 16) {
    std::memcpy(out, in, n);
  } else if (n >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = in[i];
  }
  return out + n;
}

// ESerializationError for a text the int32 count cannot describe.
size_t BinShortTextSize(std::string_view text);
char* BinPutShortText(char* out, std::string_view text) noexcept;
size_t BinUtf16TextSize(std::string_view utf8);
char* BinPutUtf16Text(char* out, std::string_view utf8) noexcept;

// A short text of a name followed by a decimal index ("r12").
size_t BinIndexedNameSize(std::string_view name, size_t index) noexcept;
char* BinPutIndexedName(char* out, std::string_view name, size_t index) noexcept;

// The type word and payload of a variant (what follows the tag and name of its element);
// name is the element's name, from which array items take theirs. Raises the unsupported
// variant error for a value without binary form (checked through arrays of variants).
// Numbers and dates inline (tables hold them by the million), everything else out of line.
size_t BinVariantSize(const Variant& value, std::string_view name);
// Only for values whose size is not kBinNoSize.
char* BinPutVariant(char* out, const Variant& value, std::string_view name);

size_t BinOtherVariantSize(const Variant& value, std::string_view name);
char* BinPutOtherVariant(char* out, const Variant& value, std::string_view name);

[[gnu::always_inline]] inline size_t BinVariantSize(const Variant& v, std::string_view name) {
  switch (v.Type()) {
    case varEmpty:
    case varNull: return 2;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varBoolean: return 2 + 4;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varLongWord:
    case varInt64:
    case varUInt64: return 2 + 8;
    case varDate: return IsNoDate(v.AsDate()) ? 2 : 2 + 8;
    case varOleStr:
    case varUString: return 2 + BinUtf16TextSize(v.StringView());
    case varArray | varByte: {
      const size_t count = v.ByteView().size();
      return count > INT32_MAX ? BinOtherVariantSize(v, name) : 2 + 2 + 4 + count;
    }
    default: return BinOtherVariantSize(v, name);
  }
}

[[gnu::always_inline]] inline char* BinPutVariant(char* out, const Variant& v, std::string_view name) {
  const uint16_t type = v.Type();
  switch (type) {
    case varEmpty:
    case varNull: return BinPut<uint16_t>(out, type);
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      out = BinPut<uint16_t>(out, type);
      return BinPut<int32_t>(out, static_cast<int32_t>(v.AsInt64()));
    case varBoolean:
      out = BinPut<uint16_t>(out, type);
      return BinPut<int32_t>(out, v.AsBoolean() ? -1 : 0);
    case varSingle:
    case varDouble:
    case varCurrency:
      out = BinPut<uint16_t>(out, type);
      return BinPut<double>(out, v.AsDouble());
    case varDate: {
      const TDateTime d = v.AsDate();
      if (IsNoDate(d)) return BinPut<uint16_t>(out, varNull);
      out = BinPut<uint16_t>(out, type);
      return BinPut<double>(out, d);
    }
    case varLongWord:
    case varInt64:
      out = BinPut<uint16_t>(out, type);
      return BinPut<int64_t>(out, v.AsInt64());
    case varUInt64:
      out = BinPut<uint16_t>(out, type);
      return BinPut<uint64_t>(out, v.AsUInt64());
    case varOleStr:
    case varUString:
      out = BinPut<uint16_t>(out, type);
      return BinPutUtf16Text(out, v.StringView());
    case varArray | varByte: {
      const std::string_view bytes = v.ByteView();
      out = BinPut<uint16_t>(out, type);
      out = BinPut<uint16_t>(out, varByte);
      out = BinPut<int32_t>(out, static_cast<int32_t>(bytes.size()));
      return BinPutBytes(out, bytes);
    }
    default: return BinPutOtherVariant(out, v, name);
  }
}

// Appends UTF-8 text decoded from count little-endian UTF-16 units at data (a lone
// surrogate becomes U+FFFD).
void BinAppendUtf16AsUtf8(std::string& out, const char* data, size_t count);
// Whether the count UTF-16 units at data are all ASCII, and those units narrowed to count
// bytes at out.
bool BinUtf16IsAscii(const char* data, size_t count) noexcept;
void BinNarrowAscii(char* out, const char* data, size_t count) noexcept;

}  // namespace velmoran
