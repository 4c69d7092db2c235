/*
 * Measures values of the binary form and writes them through a raw pointer, for texts, indexed
 * names and the variants that the header does not handle inline. A caller runs the size function
 * first, provides that many bytes and then calls the matching put function, which checks no
 * bounds; both must therefore take the same branches for the same value. Size functions also raise
 * for what the form cannot hold, before a byte is written. Arrays of variants recurse through
 * BinVariantSize and BinPutVariant, and kBinNoSize travels up when an object reference turns up
 * inside. The last functions turn UTF-16 units back into UTF-8 for reading.
 */
#include "common/serialization/bin_value_codec.h"

#include <charconv>

#include "common/serialization/bin_serialization_context.h"
#include "common/serialization/variant_type_names.h"
#include "platform/utf_codec.h"

namespace velmoran {

namespace {

bool IsStringElement(uint16_t t) noexcept { return t == varOleStr || t == varString || t == varUString; }

// Must agree with the digits std::to_chars writes in BinPutIndexedName: 0 counts as one digit, 12
// as two.
size_t DecimalDigits(size_t n) noexcept {
  size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Eight ASCII bytes as eight UTF-16 units (little-endian), and back.
char* Widen8(char* out, uint64_t ascii) noexcept {
  // Moves four packed bytes apart in two steps, so 0x44434241 becomes 0x0000444300004241 and then
  // 0x0044004300420041.
  auto spread = [](uint64_t four) {
    four = (four | (four << 16)) & 0x0000FFFF0000FFFFull;
    return (four | (four << 8)) & 0x00FF00FF00FF00FFull;
  };
  out = BinPut<uint64_t>(out, spread(ascii & 0xFFFFFFFFull));
  return BinPut<uint64_t>(out, spread(ascii >> 32));
}

// Inverse of the spreading in Widen8: 0x0044004300420041 gives 0x44434241. The high byte of each
// unit must be zero, or it would mix into its neighbour.
uint64_t Narrow4(uint64_t units) noexcept {
  units = (units | (units >> 8)) & 0x0000FFFF0000FFFFull;
  return (units | (units >> 16)) & 0xFFFFFFFFull;
}

char* PutUnit(char* out, char32_t unit) noexcept { return BinPut<uint16_t>(out, static_cast<uint16_t>(unit)); }

// The items of an array are named by the array's name without trailing "s", then the index.
std::string_view ElementNameOf(std::string_view name) noexcept {
  while (!name.empty() && name.back() == 's') name.remove_suffix(1);
  // Repeated letters go too: "items" gives "item" but "class" gives "cla", and a name of just "s"
  // becomes empty, which leaves the index alone as the item name.
  return name;
}

// Array items that are written as elements of their own (variants and texts).
size_t ItemsSize(const Variant& array, uint16_t element, std::string_view name) {
  const std::string_view elementName = ElementNameOf(name);
  const size_t count = array.ArrayCount();
  size_t size = 0;
  bool holdsObjects = false;
  std::string itemName;
  for (size_t i = 0; i < count; ++i) {
    const Variant item = array.Element(i);
    size += 1 + BinIndexedNameSize(elementName, i);
    if (element == varVariant) {
      // A nested array derives its own item names from this one, so item 3 of "rows" is "row3" and
      // the first item inside it "row30".
      itemName.assign(elementName);
      itemName += std::to_string(i);
      const size_t itemSize = BinVariantSize(item, itemName);
      if (itemSize == kBinNoSize)
        holdsObjects = true;  // the rest is still checked before anything is written
      else
        size += itemSize;
    } else if (element == varString) {
      size += BinShortTextSize(item.StringView());
    } else {
      size += BinUtf16TextSize(item.StringView());
    }
  }
  return holdsObjects ? kBinNoSize : size;
}

// Walks the items exactly as ItemsSize does; a change to the names or to the choice of text form
// has to be made in both.
char* PutItems(char* out, const Variant& array, uint16_t element, std::string_view name) {
  const std::string_view elementName = ElementNameOf(name);
  const size_t count = array.ArrayCount();
  std::string itemName;
  for (size_t i = 0; i < count; ++i) {
    const Variant item = array.Element(i);
    *out++ = static_cast<char>(TBINSerializationContext::etValue);
    out = BinPutIndexedName(out, elementName, i);
    if (element == varVariant) {
      itemName.assign(elementName);
      itemName += std::to_string(i);
      out = BinPutVariant(out, item, itemName);
    } else if (element == varString) {
      out = BinPutShortText(out, item.StringView());
    } else {
      out = BinPutUtf16Text(out, item.StringView());
    }
  }
  return out;
}

}  // namespace

// The 4 is the int32 byte count in front: "r" with index 12 takes 4 + 1 + 2 = 7 bytes.
size_t BinIndexedNameSize(std::string_view name, size_t index) noexcept { return 4 + name.size() + DecimalDigits(index); }

char* BinPutIndexedName(char* out, std::string_view name, size_t index) noexcept {
  // Room enough for the 20 digits of the largest 64-bit index. The digits are formatted first
  // because the count written in front includes them.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  const size_t n = static_cast<size_t>(end - digits);
  out = BinPut<int32_t>(out, static_cast<int32_t>(name.size() + n));
  out = BinPutBytes(out, name);
  return BinPutBytes(out, std::string_view(digits, n));
}

size_t BinShortTextSize(std::string_view text) {
  // The limit is enforced here because BinPutShortText is noexcept and simply casts the length to
  // int32.
  if (text.size() > INT32_MAX) throw ESerializationError("Serialization: text too long for the binary form");
  return 4 + text.size();
}

char* BinPutShortText(char* out, std::string_view text) noexcept {
  out = BinPut<int32_t>(out, static_cast<int32_t>(text.size()));
  return BinPutBytes(out, text);
}

namespace {

// Whether the n bytes at text (n of at least 4) are ASCII: whole words, the last one
// overlapping its predecessor.
bool IsAsciiText(const char* text, size_t n) noexcept {
  // With n = 11 the loop tests bytes 0 to 7 and the extra load bytes 3 to 10, so the tail needs no
  // byte loop.
  if (n >= 8) {
    uint64_t high = 0, w;
    for (size_t i = 0; i + 8 <= n; i += 8) {
      std::memcpy(&w, text + i, 8);
      high |= w;
    }
    std::memcpy(&w, text + n - 8, 8);
    return ((high | w) & kHighBits) == 0;
  }
  // Lengths 4 to 7 are covered by two loads that may overlap: for n = 5 they start at 0 and 1.
  uint32_t lo, hi;
  std::memcpy(&lo, text, 4);
  std::memcpy(&hi, text + n - 4, 4);
  return ((lo | hi) & 0x80808080u) == 0;
}

uint64_t Widen4(uint32_t ascii) noexcept {
  uint64_t four = ascii;
  four = (four | (four << 16)) & 0x0000FFFF0000FFFFull;
  return (four | (four << 8)) & 0x00FF00FF00FF00FFull;
}

}  // namespace

size_t BinUtf16TextSize(std::string_view utf8) {
  // ASCII needs one unit per byte, so the size follows from the length alone. The bound of
  // INT32_MAX / 2 keeps the payload of two bytes per unit within an int32.
  if (utf8.size() >= 4 && utf8.size() <= INT32_MAX / 2 && IsAsciiText(utf8.data(), utf8.size())) return 4 + 2 * utf8.size();
  size_t units = 0;
  size_t i = 0;
  for (; i + 8 <= utf8.size(); i += 8, units += 8) {
    uint64_t w;
    std::memcpy(&w, utf8.data() + i, 8);
    if (w & kHighBits) break;
  }
  while (i < utf8.size()) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++i;
      ++units;
    } else {
      // DecodeUtf8At moves i past the sequence it reads. Code points from 0x10000 on need a
      // surrogate pair, hence two units.
      units += DecodeUtf8At(utf8, i) >= 0x10000 ? 2u : 1u;
    }
  }
  if (units > INT32_MAX / 2) throw ESerializationError("Serialization: text too long for the binary form");
  return 4 + 2 * units;
}

char* BinPutUtf16Text(char* out, std::string_view utf8) noexcept {
  // The first four bytes are kept for the unit count, which the general path knows only after
  // converting the whole text.
  char* const first = out + 4;
  const size_t n = utf8.size();
  if (n >= 4 && IsAsciiText(utf8.data(), n)) {
    // Whole words; the last one overlaps what is already written.
    BinPut<int32_t>(out, static_cast<int32_t>(n));
    const char* text = utf8.data();
    if (n >= 8) {
      uint64_t w;
      for (size_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&w, text + i, 8);
        Widen8(first + 2 * i, w);
      }
      std::memcpy(&w, text + n - 8, 8);
      // For n = 11 this writes units 3 to 10 again from the same bytes, so units 3 to 7 get the
      // values they already have.
      Widen8(first + 2 * (n - 8), w);
    } else {
      uint32_t lo, hi;
      std::memcpy(&lo, text, 4);
      std::memcpy(&hi, text + n - 4, 4);
      BinPut<uint64_t>(first, Widen4(lo));
      BinPut<uint64_t>(first + 2 * (n - 4), Widen4(hi));
    }
    return first + 2 * n;
  }
  char* p = first;
  size_t i = 0;
  for (; i + 8 <= utf8.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, utf8.data() + i, 8);
    if (w & kHighBits) break;
    p = Widen8(p, w);
  }
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      p[0] = static_cast<char>(c);
      p[1] = 0;
      p += 2;
      ++i;
      continue;
    }
    char32_t cp = DecodeUtf8At(utf8, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, split into the high unit 0xD83D and the low unit 0xDE00.
      cp -= 0x10000;
      p = PutUnit(p, 0xD800 + (cp >> 10));
      p = PutUnit(p, 0xDC00 + (cp & 0x3FF));
    } else {
      p = PutUnit(p, cp);
    }
  }
  BinPut<int32_t>(out, static_cast<int32_t>((p - first) / 2));
  return p;
}

size_t BinOtherVariantSize(const Variant& v, std::string_view name) {
  const uint16_t type = v.Type();
  if (type & varArray) {
    // Flags besides the array bit and the element type have no binary form.
    if (type & ~(varArray | varTypeMask)) UnsupportedVariant();
    const uint16_t element = v.ElementType();
    if (v.ArrayCount() > INT32_MAX) throw ESerializationError("Serialization: array too large for the binary form");
    if (element == varVariant || IsStringElement(element)) {
      const size_t items = ItemsSize(v, element, name);
      // kBinNoSize is SIZE_MAX, so adding 8 to it would wrap round to 7 and pass for a real size.
      // The 8 covers the type word, the element type and the int32 count.
      return items == kBinNoSize ? kBinNoSize : 8 + items;
    }
    const int size = VarTypeElementSize(element);
    if (size <= 0) UnsupportedVariant();
    return 8 + v.ArrayCount() * static_cast<size_t>(size);
  }
  switch (type) {
    case varOleStr:
    case varUString: return 2 + BinUtf16TextSize(v.StringView());
    case varString: return 2 + BinShortTextSize(v.StringView());
    // Reported rather than raised, because the context writes object references itself.
    case varUnknown: return kBinNoSize;
    default: UnsupportedVariant();
  }
}

// Texts and arrays; the numbers are written inline.
char* BinPutOtherVariant(char* out, const Variant& v, std::string_view name) {
  const uint16_t type = v.Type();
  out = BinPut<uint16_t>(out, type);
  if (type & varArray) {
    const uint16_t element = v.ElementType();
    out = BinPut<uint16_t>(out, element);
    out = BinPut<int32_t>(out, static_cast<int32_t>(v.ArrayCount()));
    if (element == varVariant || IsStringElement(element)) return PutItems(out, v, element, name);
    // The view is consumed within this statement, so a string returned by value lives until the
    // copy is done.
    return BinPutBytes(out, element == varByte ? std::string_view(v.Bytes()) : std::string_view(v.ArrayData()));
  }
  return type == varString ? BinPutShortText(out, v.StringView()) : BinPutUtf16Text(out, v.StringView());
}

bool BinUtf16IsAscii(const char* data, size_t count) noexcept {
  // Collects the bits of the units and tests once at the end; bits 7 to 15 must be clear in an
  // ASCII unit. No units at all count as ASCII.
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint64_t units;
    std::memcpy(&units, data + 2 * i, 8);
    high |= units;
  }
  for (; i < count; ++i) {
    uint16_t unit;
    std::memcpy(&unit, data + 2 * i, 2);
    high |= unit;
  }
  return (high & 0xFF80FF80FF80FF80ull) == 0;
}

// Keeps the low byte of each unit without a test, so BinUtf16IsAscii or an equal check has to come
// first.
void BinNarrowAscii(char* out, const char* data, size_t count) noexcept {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t lo, hi;
    std::memcpy(&lo, data + 2 * i, 8);
    std::memcpy(&hi, data + 2 * i + 8, 8);
    const uint64_t bytes = Narrow4(lo) | (Narrow4(hi) << 32);
    std::memcpy(out + i, &bytes, 8);
  }
  for (; i < count; ++i) out[i] = data[2 * i];
}

void BinAppendUtf16AsUtf8(std::string& out, const char* data, size_t count) {
  // ASCII straight into the grown text; the first other unit goes the long way.
  const size_t start = out.size();
  // One byte per unit is exact while the text is ASCII; the fast loops write into this space
  // directly.
  out.resize(start + count);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t lo, hi;
    std::memcpy(&lo, data + 2 * i, 8);
    std::memcpy(&hi, data + 2 * i + 8, 8);
    if ((lo | hi) & 0xFF80FF80FF80FF80ull) break;
    const uint64_t bytes = Narrow4(lo) | (Narrow4(hi) << 32);
    std::memcpy(out.data() + start + i, &bytes, 8);
  }
  for (; i < count; ++i) {
    uint16_t unit;
    std::memcpy(&unit, data + 2 * i, 2);
    if (unit >= 0x80) break;
    out[start + i] = static_cast<char>(unit);
  }
  if (i == count) return;
  // Cuts off the bytes not yet written before the slow loop appends, since a non-ASCII unit takes
  // more than one byte.
  out.resize(start + i);
  for (; i < count; ++i) {
    uint16_t unit;
    std::memcpy(&unit, data + 2 * i, 2);
    char32_t cp = unit;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    // The bound keeps a high surrogate in last place from reading past the data. A valid pair such
    // as 0xD83D 0xDE00 becomes U+1F600, and i skips its second half.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count) {
      uint16_t next;
      std::memcpy(&next, data + 2 * (i + 1), 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (next - 0xDC00u);
        ++i;
      }
    }
    AppendUtf8(out, cp);  // a lone surrogate becomes U+FFFD there
  }
}

}  // namespace velmoran
