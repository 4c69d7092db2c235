// Reading variants without ever raising, the one rule by which the client decides that a
// variant has no value, and the conversions between variants, byte arrays, string lists
// and streams. Also the quoting of texts for generated script code.
//
// No value: a variant has no value when it is null, unassigned, clear (an interface
// variant without an object), a date equal to 0 or to the zero date (-700000), or a text
// that is empty. Arrays always have a value.
//
// The value's text is Variant::AsString: numbers with "." as decimal separator, dates as
// "YYYY-MM-DD[ hh:mm:ss[.zzz]]", booleans as "True"/"False". The conversion locale is
// kept as an identifier for the callers that ask for it; the conversions themselves are
// locale-independent.
//
// Threads: any thread; the conversion locale is one process-wide atomic value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/date_time.h"
#include "common/base/smart_pointer.h"
#include "common/base/variant.h"
#include "platform/stream.h"

namespace velmoran {

// ---- type codes (a 16-bit code with its flags) ----
bool VarTypeIsByRef(uint16_t type) noexcept;    // bit 0x4000
bool VarTypeIsArray(uint16_t type) noexcept;    // bit 0x2000
bool VarTypeIs(uint16_t type, uint16_t base) noexcept;  // (type & 0xFFF) == base
bool VarTypeIsOrdinal(uint16_t type) noexcept;  // 2, 3, 11, 16..21
bool VarTypeIsFloat(uint16_t type) noexcept;    // 4, 5, 6
bool VarTypeIsNumeric(uint16_t type) noexcept;  // ordinal or float
bool VarTypeIsStr(uint16_t type) noexcept;      // 8, 256, 258
bool VarTypeIsObject(uint16_t type) noexcept;   // 9, 13, 73, 512..518

// ---- predicates on variants ----
bool VarIsClear(const Variant& value) noexcept;  // unassigned, or an interface without object
bool VarHasValue(const Variant& value) noexcept;
bool VarIsNullOrClear(const Variant& value) noexcept;          // no value
bool VarIsNullOrEmptyOrClear(const Variant& value) noexcept;   // no value
bool VarIsNullOrEmpty(const Variant& value) noexcept;          // null or unassigned only
// A date holding 0 or the zero date (false for every other type, null included).
bool VarIsNullOrZeroDate(const Variant& value) noexcept;
bool VarIsDate(const Variant& value) noexcept;
// A boolean; with acceptText also a text "T", "F", "True" or "False" in any letter case.
bool VarIsBool(const Variant& value, bool acceptText = false) noexcept;

// ---- tolerant conversions: they never raise ----
// Empty text for no value and for object types; else the value's text.
std::string V2Str(const Variant& value) noexcept;
// The default for no value (or when the value has no text); else the value's text.
std::string V2Str(const Variant& value, const std::string& defaultValue) noexcept;
// Empty text for no value (or when the value has no text); else the value's text.
std::string V2Guid(const Variant& value) noexcept;
// The zero date for no value or an unreadable value; else the value as date and time.
TDateTime V2Date(const Variant& value) noexcept;
TDateTime V2DateTime(const Variant& value) noexcept;
// Texts read as numbers ("." decimals); numbers (a date as its day count, a boolean as
// -1/0) as they are; anything else the default.
double V2Float(const Variant& value, double defaultValue = 0) noexcept;
// Integers of the codes 2, 3, 16..20 when they fit; singles and doubles truncated toward
// zero (the default outside the range); texts read as integers; anything else (booleans,
// currency, dates, null, unsigned 64-bit) the default.
int32_t V2Int(const Variant& value, int32_t defaultValue = 0) noexcept;
int64_t V2Int64(const Variant& value, int64_t defaultValue = 0) noexcept;
// Booleans as they are; texts read as booleans (a number, non-zero true; "True"/"False"),
// failing that "T"/"F", in any letter case; anything else the default.
bool V2Bool(const Variant& value, bool defaultValue = false) noexcept;

// ---- arrays ----
// A one-dimensional array with bounds 0 to count-1.
Variant VarCreateVector(uint16_t elementType, size_t count);
// The element count of an array; 0 for any other value.
int64_t VarArrayElementCount(const Variant& value) noexcept;
// The size in bytes of the value's data: 2 for 2, 11, 18; 4 for 3, 4, 10, 19; 8 for 5, 6,
// 7, 9, 13, 20, 21, 512..518; 1 for 16, 17; UTF-16 units * 2 for 8 and 258; bytes for
// 256; -1 otherwise. An array: element size * count (-1 when the elements have no
// fixed size).
int64_t GetVarTypeSize(const Variant& value) noexcept;

// Script time (ms since 1970-01-01 UTC) as date and time; 0 gives 0.
TDateTime FromJSDate(double milliseconds) noexcept;

// ---- quoting for generated script code ----
// A single-quoted script string literal: apostrophes, backslashes and line breaks are
// escaped, so the literal always stands for exactly the text.
std::string QuotedJsString(std::string_view text);
// A script template literal: backquotes, backslashes and "${" are escaped, so nothing in
// the text is evaluated.
std::string QuotedJsLiterals(std::string_view text);
// The text in double quotes, nothing escaped (for messages, not for code).
std::string DoubleQuotedStr(std::string_view text);

class TVarUtils {
public:
  // The user's default locale.
  static constexpr uint32_t DefaultLocale = 1024;

  // Sets the conversion locale to DefaultLocale. Called once at start.
  static void Init() noexcept;
  static void SetLocale(uint32_t localeId) noexcept;
  static uint32_t GetLocale() noexcept;

  // Arrays: same element count and the same element data (element by element for texts
  // and variants). Other values: the classic same-value comparison, which converts between
  // types; false when the comparison fails.
  static bool IsSame(const Variant& a, const Variant& b) noexcept;
  static bool IsNotSame(const Variant& a, const Variant& b) noexcept { return !IsSame(a, b); }

  // A byte array (0x2011) holding a copy; unassigned for no bytes.
  static Variant BytesToVariantArray(std::string_view bytes);
  static Variant BytesToVariantArray(const std::vector<uint8_t>& bytes);
  // The array's data (GetVarTypeSize bytes); empty when that size is not positive.
  static std::vector<uint8_t> VariantArrayToBytes(const Variant& value);
  static std::string VariantArrayToAnsiString(const Variant& value);
  // The whole stream from position 0 as a byte array; unassigned when reading fails,
  // and for no stream.
  static Variant StreamToVariant(TStream* stream) noexcept;
  // An array of variants holding one text per line.
  static Variant StringsToVariantArray(const std::vector<std::string>& lines);
  // A copy of each element of an array; empty for any other value.
  static std::vector<Variant> VariantToVariantArray(const Variant& value);
  // Empty for null or unassigned; an array: V2Str of each element; else one V2Str text.
  static std::vector<std::string> VariantToStringArray(const Variant& value);
  // Clears the list, then adds the lines as VariantToStringArray gives them (null and
  // unassigned give one empty line).
  static void VariantToStrings(const Variant& value, std::vector<std::string>& lines);
  // An array: its data bytes read as UTF-8; no value: the default; else the value's text;
  // the default when the value has no text.
  static std::string VariantToString(const Variant& value, const std::string& defaultValue = {}) noexcept;
  // As VariantToString, but an array's bytes are kept as they are.
  static std::string VariantToAnsiString(const Variant& value, const std::string& defaultValue = {}) noexcept;
  // Writes the value's bytes: an array its data, texts their UTF-8 bytes; nothing for
  // other values. With rewind the stream goes back to position 0 (not for null and
  // unassigned, which write nothing). Stream errors propagate.
  static void VariantToStream(const Variant& value, TStream* stream, bool rewind = true);
  static TSmartPointer<TMemoryStream> VariantToStream(const Variant& value, bool rewind = true);
  // An array as it is; a text as a byte array of its characters (UTF-16 code units for
  // 8 and 258, bytes for 256); unassigned for empty text and any other value.
  static Variant VariantBlobToArray(const Variant& value);
};

}  // namespace velmoran
