/*
 * Classifies, compares and converts Variant values, turns arrays into bytes, texts and streams and
 * back, and quotes texts for scripts. Most conversions first ask VarHasValue whether there is
 * anything to read, then convert, and answer a missing or failing value with a default instead of
 * raising. Byte conversions share ArrayBytes, which separates arrays with flat data from arrays of
 * texts or variants. The only shared state is the locale, an atomic value; everything else works
 * on its arguments.
 */
#include "common/base/var_utils.h"
#include "platform/ascii_text.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "common/base/format.h"
#include "common/base/integer_var_types.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// Atomic, so that one thread may set the locale while others read it. Init puts the default back.
std::atomic<uint32_t> gLocale{TVarUtils::DefaultLocale};

bool SameTextAscii(std::string_view a, std::string_view b) noexcept { return AsciiSameText(a, b); }

// The raw data of an array of fixed-size elements; false for text and variant arrays.
bool ArrayBytes(const Variant& value, std::string& out) {
  // When the answer is false, `out` keeps what it held, so callers pass in an empty string.
  if (!value.IsArray() || VarTypeElementSize(value.ElementType()) <= 0) return false;
  out = value.ElementType() == varByte ? value.Bytes() : value.ArrayData();
  return true;
}

// The classic same-value comparison of two scalars; raises when they do not compare.
bool SameScalar(const Variant& a, const Variant& b) {
  const uint16_t ta = a.Type(), tb = b.Type();
  // Empty equals only Empty and Null equals only Null. Settling these first keeps them away from
  // the conversions below, where they might pass for zero or an empty text.
  if (ta == varEmpty) return tb == varEmpty;
  if (ta == varNull) return tb == varNull;
  if (tb == varEmpty || tb == varNull) return false;
  if (a.IsArray() || b.IsArray()) return false;
  if (a.IsString() && b.IsString()) return a.AsString() == b.AsString();
  if (a.IsInterface() || b.IsInterface()) {
    // An interface against any other kind raises; IsSame turns that into false. Two interfaces are
    // the same only when they are the same pointer.
    if (!a.IsInterface() || !b.IsInterface())
      throw EConvertError("Invalid variant type comparison");
    return a.Interface().get() == b.Interface().get();
  }
  if (ta == varObject || tb == varObject) return ta == tb && a.Object() == b.Object();
  if (ta == varError || tb == varError) return ta == tb && a.ErrorCode() == b.ErrorCode();
  if (ta == varBoolean || tb == varBoolean) {
    // Against a text, both sides are read as Booleans; against anything else that gets here, both
    // are compared as numbers.
    if (a.IsString() || b.IsString()) return a.AsBoolean() == b.AsBoolean();
    return a.AsDouble() == b.AsDouble();
  }
  if (ta == varDate || tb == varDate) return a.AsDate() == b.AsDate();
  if (VarTypeIsInteger(ta) && VarTypeIsInteger(tb)) {
    const bool ua = ta == varUInt64, ub = tb == varUInt64;
    if (ua && ub) return a.AsUInt64() == b.AsUInt64();
    if (ua || ub) {
      const Variant& u = ua ? a : b;
      const Variant& s = ua ? b : a;
      const int64_t sv = s.AsInt64();
      // The sign is tested before the cast: -1 cast to unsigned would be 18446744073709551615 and
      // would wrongly equal that varUInt64 value.
      return sv >= 0 && static_cast<uint64_t>(sv) == u.AsUInt64();
    }
    return a.AsInt64() == b.AsInt64();
  }
  // Two currencies are compared in their own type; a currency against another number falls through
  // to the comparison as doubles.
  if (ta == varCurrency && tb == varCurrency) return a.AsCurrency() == b.AsCurrency();
  // Pairs of different kinds meet as doubles, which hold integers exactly only up to 2^53; larger
  // ones may compare equal to a neighbour.
  return a.AsDouble() == b.AsDouble();
}

void AppendUtf16LE(std::string& out, std::u16string_view units) {
  for (char16_t u : units) {
    // Low byte first: U+20AC is stored as AC 20. The mask and the shift split the unit the same
    // way on any host byte order.
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
}

}  // namespace

// ---- type codes ---------------------------------------------------------------------

bool VarTypeIsByRef(uint16_t type) noexcept { return (type & varByRef) != 0; }
bool VarTypeIsArray(uint16_t type) noexcept { return (type & varArray) != 0; }
// Drops the array and by-reference flags before comparing, so an array of bytes matches varByte.
// VarTypeIsFloat and VarTypeIsStr compare the whole code, so an array of doubles is not a float
// for them.
bool VarTypeIs(uint16_t type, uint16_t base) noexcept { return (type & varTypeMask) == base; }
bool VarTypeIsOrdinal(uint16_t type) noexcept { return VarTypeIsInteger(type) || type == varBoolean; }
bool VarTypeIsFloat(uint16_t type) noexcept {
  // Currency counts as a float here; a date does not, which is why V2Float names varDate
  // separately.
  return type == varSingle || type == varDouble || type == varCurrency;
}
bool VarTypeIsNumeric(uint16_t type) noexcept { return VarTypeIsOrdinal(type) || VarTypeIsFloat(type); }
bool VarTypeIsStr(uint16_t type) noexcept {
  return type == varOleStr || type == varString || type == varUString;
}
bool VarTypeIsObject(uint16_t type) noexcept {
  return type == varDispatch || type == varUnknown || type == varObject ||
         (type >= varJsObject && type <= varJsArray);
}

// ---- predicates -----------------------------------------------------------------------

bool VarIsClear(const Variant& value) noexcept {
  // An interface Variant that holds a null pointer counts as clear, although its type code is set.
  return value.IsEmpty() || (value.IsInterface() && !value.Interface());
}

// The common test for "nothing to read" behind most conversions below. Zero and False are values;
// only the cases listed here are not.
bool VarHasValue(const Variant& value) noexcept {
  // Null; a missing date; clear or unassigned; an empty text.
  if (value.IsNull()) return false;
  if (value.Type() == varDate && IsNoDate(value.AsDate())) return false;
  if (VarIsClear(value)) return false;
  if (value.IsString() && value.AsString().empty()) return false;
  return true;
}

bool VarIsNullOrClear(const Variant& value) noexcept { return !VarHasValue(value); }
bool VarIsNullOrEmptyOrClear(const Variant& value) noexcept { return !VarHasValue(value); }
// Narrower than the two tests above: an empty text, a missing date or a null interface is not
// counted here.
bool VarIsNullOrEmpty(const Variant& value) noexcept { return value.IsNull() || value.IsEmpty(); }

bool VarIsNullOrZeroDate(const Variant& value) noexcept {
  return value.Type() == varDate && IsNoDate(value.AsDate());
}

bool VarIsDate(const Variant& value) noexcept { return value.Type() == varDate; }

bool VarIsBool(const Variant& value, bool acceptText) noexcept {
  if (value.Type() == varBoolean) return true;
  if (!acceptText || !value.IsString()) return false;
  const std::string text = value.AsString();
  // Only these four words count, in any letter case; "1" or "yes" is not taken for a Boolean.
  return SameTextAscii(text, "T") || SameTextAscii(text, "F") || SameTextAscii(text, "True") ||
         SameTextAscii(text, "False");
}

// ---- tolerant conversions -------------------------------------------------------------

std::string V2Str(const Variant& value) noexcept {
  try {
    // Object references give an empty text without AsString being asked.
    if (!VarHasValue(value) || VarTypeIsObject(value.Type())) return std::string();
    return value.AsString();
  } catch (...) {
    return std::string();
  }
}

std::string V2Str(const Variant& value, const std::string& defaultValue) noexcept {
  try {
    if (!VarHasValue(value)) return defaultValue;
    return value.AsString();
  } catch (...) {
    // Copying the default can itself run out of memory, and an exception leaving a noexcept
    // function would end the program. The last resort is an empty string, which needs no
    // allocation.
    try {
      return defaultValue;
    } catch (...) {
      return std::string();
    }
  }
}

std::string V2Guid(const Variant& value) noexcept {
  try {
    if (!VarHasValue(value)) return std::string();
    // The text is returned as it stands; its form as a GUID is not checked.
    return value.AsString();
  } catch (...) {
    return std::string();
  }
}

TDateTime V2Date(const Variant& value) noexcept {
  try {
    // NoDate stands both for a missing value and, in the handler below, for one that cannot be
    // read as a date.
    if (!VarHasValue(value)) return NoDate;
    return value.AsDate();
  } catch (...) {
    return NoDate;
  }
}

TDateTime V2DateTime(const Variant& value) noexcept { return V2Date(value); }

double V2Float(const Variant& value, double defaultValue) noexcept {
  try {
    const uint16_t t = value.Type();
    if (value.IsString()) {
      double d;
      // `d` is read only when parsing succeeded, so it needs no initial value.
      return TryStrToFloat(value.AsString(), d) ? d : defaultValue;
    }
    // A date is accepted as its underlying number. Null, Empty, objects and arrays end in the
    // default.
    if (VarTypeIsNumeric(t) || t == varDate) return value.AsDouble();
    return defaultValue;
  } catch (...) {
    return defaultValue;
  }
}

int32_t V2Int(const Variant& value, int32_t defaultValue) noexcept {
  try {
    if (value.IsString()) {
      int32_t i;
      return TryStrToInt(value.AsString(), i) ? i : defaultValue;
    }
    // An unsigned 64-bit value gives the default whatever its size, even 5, so it is turned away
    // before V2Int64 is asked.
    if (value.Type() == varUInt64) return defaultValue;
    // The other accepted kinds as V2Int64 reads them, when they fit.
    const int64_t v = V2Int64(value, std::numeric_limits<int64_t>::min());
    // The smallest int64 is passed as the default of V2Int64 because it lies outside the int32
    // range, so an unreadable value fails this test too. A readable 3000000000 is above 2147483647
    // and also gives the default instead of wrapping.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return defaultValue;
    return static_cast<int32_t>(v);
  } catch (...) {
    return defaultValue;
  }
}

int64_t V2Int64(const Variant& value, int64_t defaultValue) noexcept {
  try {
    const uint16_t t = value.Type();
    if (VarTypeFitsInt64(t)) return value.AsInt64();
    switch (t) {
      case varSingle:
      case varDouble: {
        // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2.
        const double d = std::trunc(value.AsDouble());
        // Casting a double outside the int64 range is undefined, so it is checked first. The
        // limits are uneven on purpose: -2^63 is a valid int64, but 2^63 is one above the largest.
        // NaN and infinities fail isfinite.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
          return defaultValue;
        return static_cast<int64_t>(d);
      }
      default:
        if (value.IsString()) {
          int64_t i;
          return TryStrToInt64(value.AsString(), i) ? i : defaultValue;
        }
        return defaultValue;
    }
  } catch (...) {
    return defaultValue;
  }
}

bool V2Bool(const Variant& value, bool defaultValue) noexcept {
  try {
    if (value.Type() == varBoolean) return value.AsBoolean();
    // Numbers are not read as Booleans: the integer 1 gives the default, not true.
    if (!value.IsString()) return defaultValue;
    const std::string text = VarHasValue(value) ? value.AsString() : std::string();
    bool b;
    if (TryStrToBool(text, b)) return b;
    // The one-letter forms are tried after TryStrToBool, so its reading wins where it has one.
    if (SameTextAscii(text, "T")) return true;
    if (SameTextAscii(text, "F")) return false;
    return defaultValue;
  } catch (...) {
    return defaultValue;
  }
}

// ---- arrays ---------------------------------------------------------------------------

Variant VarCreateVector(uint16_t elementType, size_t count) {
  return Variant::CreateArray(elementType, count);
}

int64_t VarArrayElementCount(const Variant& value) noexcept {
  return static_cast<int64_t>(value.ArrayCount());
}

int64_t GetVarTypeSize(const Variant& value) noexcept {
  const uint16_t t = value.Type();
  // The size of an array is element size times count: five 4-byte integers give 20 and an empty
  // array gives 0. Elements without a fixed size give -1, the answer for "unknown" throughout.
  if (value.IsArray()) {
    const int size = VarTypeElementSize(value.ElementType());
    if (size <= 0) return -1;
    return static_cast<int64_t>(size) * static_cast<int64_t>(value.ArrayCount());
  }
  if (const int size = VarTypeElementSize(t); size > 0) return size;
  switch (t) {
    case varDispatch:
    case varUnknown: return 8;
    case varOleStr:
    case varUString:
      try {
        // Counts UTF-16 units, two bytes each and without a terminator: "é" gives 2, and a
        // character outside the basic plane, being a surrogate pair, gives 4.
        return static_cast<int64_t>(Utf8ToUtf16(value.AsString()).size()) * 2;
      } catch (...) {
        return -1;
      }
    case varString:
      try {
        return static_cast<int64_t>(value.AsString().size());
      } catch (...) {
        return -1;
      }
    default:
      if (t >= varJsObject && t <= varJsArray) return 8;
      return -1;
  }
}

TDateTime FromJSDate(double milliseconds) noexcept { return JSTimeToDateTime(milliseconds); }

// ---- quoting --------------------------------------------------------------------------

namespace {

// Escapes for characters that would end or alter a script literal.
bool AppendLineBreakEscape(std::string& out, std::string_view text, size_t& i) {
  // On true the escape has been appended and `i` stands on the last byte used, since the caller's
  // loop steps past it. On false nothing was appended and the caller must handle the byte itself.
  const char c = text[i];
  if (c == '\n') {
    out += "\\n";
    return true;
  }
  if (c == '\r') {
    out += "\\r";
    return true;
  }
  // U+2028 and U+2029 end a line inside a script string literal in older engines.
  if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
      static_cast<unsigned char>(text[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
       static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
    out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
    // The separator takes three bytes in UTF-8: two are skipped here and the third by the loop's
    // own increment.
    i += 2;
    return true;
  }
  return false;
}

}  // namespace

std::string QuotedJsString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('\'');
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The backslash must be escaped as well, or a text ending in one would escape the closing
    // quote. Working byte by byte is sound because the bytes of a multi-byte UTF-8 character are
    // never ASCII. Example: it's becomes 'it\'s'.
    if (c == '\'' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (!AppendLineBreakEscape(out, text, i)) {
      out.push_back(c);
    }
  }
  out.push_back('\'');
  return out;
}

std::string QuotedJsLiterals(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('`');
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '`' || c == '\\') {
      out.push_back('\\');
      // Only "${" opens a substitution, so a dollar before anything else, as in $5, stays as it
      // is. The brace is appended by the next pass: ${x} becomes \${x}.
      out.push_back(c);
    } else if (c == '$' && i + 1 < text.size() && text[i + 1] == '{') {
      out += "\\$";
    } else {
      out.push_back(c);  // line breaks are part of a template literal
    }
  }
  out.push_back('`');
  return out;
}

std::string DoubleQuotedStr(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  out.append(text);
  out.push_back('"');
  return out;
}

// ---- TVarUtils --------------------------------------------------------------------------

void TVarUtils::Init() noexcept { gLocale.store(DefaultLocale); }
void TVarUtils::SetLocale(uint32_t localeId) noexcept { gLocale.store(localeId); }
uint32_t TVarUtils::GetLocale() noexcept { return gLocale.load(); }

bool TVarUtils::IsSame(const Variant& a, const Variant& b) noexcept {
  try {
    if (a.IsArray() && b.IsArray()) {
      // Comparing the counts first also keeps the element loop below within both arrays.
      if (a.ArrayCount() != b.ArrayCount()) return false;
      std::string da, db;
      const bool rawA = ArrayBytes(a, da), rawB = ArrayBytes(b, db);
      // Flat arrays are compared by their bytes, so for doubles the bit patterns decide: 0.0 and
      // -0.0 differ here, though they are equal as scalars.
      if (rawA && rawB) return da == db;
      // Texts and variants have no flat data: compare element by element.
      for (size_t i = 0; i < a.ArrayCount(); ++i)
        if (!IsSame(a.Element(i), b.Element(i))) return false;
      return true;
    }
    return SameScalar(a, b);
  } catch (...) {
    // Values that cannot be compared or converted are simply not the same; callers never see the
    // error.
    return false;
  }
}

Variant TVarUtils::BytesToVariantArray(std::string_view bytes) {
  // No bytes give an unassigned Variant, not an array of length 0. StreamToVariant makes no such
  // exception and passes an empty stream's content to FromBytes.
  if (bytes.empty()) return Variant();
  return Variant::FromBytes(bytes);
}

Variant TVarUtils::BytesToVariantArray(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return Variant();
  return Variant::FromBytes(bytes);
}

std::vector<uint8_t> TVarUtils::VariantArrayToBytes(const Variant& value) {
  // Built on the string form, so both share one rule: anything but an array with flat data gives
  // no bytes.
  const std::string s = VariantArrayToAnsiString(value);
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string TVarUtils::VariantArrayToAnsiString(const Variant& value) {
  std::string data;
  if (GetVarTypeSize(value) <= 0 || !ArrayBytes(value, data)) return std::string();
  return data;
}

Variant TVarUtils::StreamToVariant(TStream* stream) noexcept {
  if (!stream) return Variant();
  try {
    // Starts from the beginning whatever the position was, so the whole content is taken. The
    // caller's position is lost.
    stream->SetPosition(0);
    const std::string bytes = stream->ReadRest();
    return Variant::FromBytes(bytes);
  } catch (...) {
    return Variant();
  }
}

Variant TVarUtils::StringsToVariantArray(const std::vector<std::string>& lines) {
  Variant v = Variant::CreateArray(varVariant, lines.size());
  for (size_t i = 0; i < lines.size(); ++i) v.SetElement(i, Variant(lines[i]));
  return v;
}

std::vector<Variant> TVarUtils::VariantToVariantArray(const Variant& value) {
  std::vector<Variant> out;
  // A scalar gives an empty list here, whereas VariantToStringArray turns it into a list of one.
  if (!value.IsArray()) return out;
  out.reserve(value.ArrayCount());
  for (size_t i = 0; i < value.ArrayCount(); ++i) out.push_back(value.Element(i));
  return out;
}

std::vector<std::string> TVarUtils::VariantToStringArray(const Variant& value) {
  std::vector<std::string> out;
  // Null and Empty give no items, but an empty text is still one item: an empty string.
  if (VarIsNullOrEmpty(value)) return out;
  if (!value.IsArray()) {
    out.push_back(V2Str(value));
    return out;
  }
  out.reserve(value.ArrayCount());
  // An element that is missing or unreadable becomes an empty string, so positions stay in step
  // with the array.
  for (size_t i = 0; i < value.ArrayCount(); ++i) out.push_back(V2Str(value.Element(i)));
  return out;
}

void TVarUtils::VariantToStrings(const Variant& value, std::vector<std::string>& lines) {
  lines.clear();
  if (!value.IsArray()) {
    // Unlike VariantToStringArray there is no test for Null, so a Null or Empty value leaves one
    // empty line.
    lines.push_back(V2Str(value));
    return;
  }
  for (size_t i = 0; i < value.ArrayCount(); ++i) lines.push_back(V2Str(value.Element(i)));
}

std::string TVarUtils::VariantToString(const Variant& value, const std::string& defaultValue) noexcept {
  try {
    if (value.IsArray()) {
      std::string data;
      // Arrays of texts or variants are not joined; they give the default.
      if (!ArrayBytes(value, data)) return defaultValue;
      return Utf16ToUtf8(Utf8ToUtf16(data));  // invalid sequences become U+FFFD
    }
    if (!VarHasValue(value)) return defaultValue;
    return value.AsString();
  } catch (...) {
    try {
      return defaultValue;
    } catch (...) {
      return std::string();
    }
  }
}

std::string TVarUtils::VariantToAnsiString(const Variant& value, const std::string& defaultValue) noexcept {
  try {
    if (value.IsArray()) {
      std::string data;
      if (!ArrayBytes(value, data)) return defaultValue;
      // The bytes are returned unchanged, without the repair of invalid UTF-8 that VariantToString
      // makes.
      return data;
    }
    if (!VarHasValue(value)) return defaultValue;
    return value.AsString();
  } catch (...) {
    try {
      return defaultValue;
    } catch (...) {
      return std::string();
    }
  }
}

void TVarUtils::VariantToStream(const Variant& value, TStream* stream, bool rewind) {
  // Returns before the rewind, so for a Null or Empty value the position of the stream stays where
  // it was.
  if (!stream || VarIsNullOrEmpty(value)) return;
  std::string data;
  if (value.IsArray()) {
    ArrayBytes(value, data);  // texts and variants have no data to write
  } else if (value.IsString()) {
    data = value.AsString();  // UTF-8 for the UTF-16 kinds, the bytes for 8-bit text
  }
  // Written at the current position. Numbers, dates and other scalars that are not text leave
  // `data` empty: nothing is written for them, yet the rewind below still happens.
  if (!data.empty()) stream->WriteBuffer(data);
  if (rewind) stream->SetPosition(0);
}

TSmartPointer<TMemoryStream> TVarUtils::VariantToStream(const Variant& value, bool rewind) {
  // The caller gets a stream in every case, an empty one when the value has nothing to write.
  auto stream = TSmartPointer<TMemoryStream>::Make();
  VariantToStream(value, stream.get(), rewind);
  return stream;
}

Variant TVarUtils::VariantBlobToArray(const Variant& value) {
  // An array is passed on whatever its element type; only texts are converted.
  if (value.IsArray()) return value;
  if (!value.IsString()) return Variant();
  const std::string text = value.AsString();
  if (text.empty()) return Variant();
  // 8-bit text already is its bytes. The other text kinds are stored as UTF-16, low byte first, so
  // "AB" gives the four bytes 41 00 42 00.
  if (value.Type() == varString) return Variant::FromBytes(text);
  std::string bytes;
  AppendUtf16LE(bytes, Utf8ToUtf16(text));
  return Variant::FromBytes(bytes);
}

}  // namespace velmoran
