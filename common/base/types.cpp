/*
 * Maps data types, storage type codes and condition operators to the texts and codes used for them
 * elsewhere, and reads operator texts back. The type lookups index one constant table by the
 * enum's ordinal and answer an out-of-range type with a neutral value. Operators are written from
 * a keyword table and read by searching that table first and a second table of alternative
 * spellings after it. Nothing here changes at run time, so the order of calls does not matter.
 */
#include "common/base/types.h"

#include "platform/exception.h"

namespace velmoran {

namespace {

struct DataTypeInfo {
  const char* label;
  uint16_t varType;
  const char* jsType;
};

// The array flag joined to the element type, the form in which a Variant holds binary data.
constexpr uint16_t kByteArray = varArray | varByte;

// Indexed directly by DataType, so the rows must stand in the order of the enum.
const DataTypeInfo kDataTypes[] = {
    {"Reserved", varEmpty, "AttributeRawType.Empty"},                                // dtSpec
    {"Yes/No", varBoolean, "AttributeRawType.Boolean"},                              // dtBoolean
    {"Whole number", varInteger, "AttributeRawType.Integer"},                        // dtInteger
    {"Large whole number", varInt64, "AttributeRawType.Integer64"},                  // dtLargeint
    {"Decimal number", varDouble, "AttributeRawType.Double"},                        // dtNumeric
    {"Currency", varCurrency, "AttributeRawType.Currency"},                          // dtCurrency
    {"Floating-point numbers", varDouble, "AttributeRawType.Double"},                // dtFloat
    {"Floating-point numbers(double precision)", varDouble, "AttributeRawType.Double"},  // dtDouble
    {"", varEmpty, "AttributeRawType.Empty"},                                        // dtFMTBcd
    {"Date", varDate, "AttributeRawType.Date"},                                      // dtDate
    {"Time", varDate, "AttributeRawType.Date"},                                      // dtTime
    {"Date and time", varDate, "AttributeRawType.Date"},                             // dtDateTime
    {"Fixed length text", varUString, "AttributeRawType.String"},                    // dtFixString
    {"Variable length text", varUString, "AttributeRawType.String"},                 // dtVarString
    {"Masked text", varUString, "AttributeRawType.String"},                          // dtPassword
    {"HyperLink", varUString, "AttributeRawType.String"},                            // dtHyperLink
    {"Large text", varUString, "AttributeRawType.String"},                           // dtMemo
    {"Large rich text", varUString, "AttributeRawType.String"},                      // dtRichText
    {"Binary", kByteArray, "AttributeRawType.ByteArray"},                            // dtBlob
    {"Image", kByteArray, "AttributeRawType.ByteArray"},                             // dtImage
    {"Object", varObject, "AttributeRawType.Object"},                                // dtObject
};
constexpr size_t kDataTypeCount = sizeof(kDataTypes) / sizeof(kDataTypes[0]);
// Stops the build when a type is added at the end of the enum without a row. It checks the number
// of rows only: two swapped rows would still compile and give wrong labels.
static_assert(kDataTypeCount == dtObject + 1);

// The written keyword of each operator, by ordinal.
const char* const kOperatorKeywords[kConditionOperatorCount] = {
    "equal", "not equal", "greater than", "less than", "greater than or equal",
    "less than or equal", "null", "not null", "in", "between", "containing", "like",
    "starts with", "ends with", "yesterday", "today", "tomorrow", "last week", "last month",
    "last year", "this week", "this month", "this year", "next week", "next month", "next year",
    "(", ")", "last n days", "next n days", "until today", "from today", "user", "until now",
    "from now",
};

// Further texts read for an operator. Symbols compare exactly, words without case.
struct ExtraText {
  const char* text;
  TConditionOperator op;
  bool symbol;
};

// These spellings are only read, never written: "=" is read as coEqual, which is written back as
// "equal".
const ExtraText kExtraTexts[] = {
    {"=", coEqual, true},           {"!=", coNotEqual, true},
    {">", coGreaterThan, true},     {"<", coLessThan, true},
    {">=", coGreaterThanOrEqual, true}, {"<=", coLessThanOrEqual, true},
    {"is null", coIsNull, false},   {"is not null", coIsNotNull, false},
    {"current user", coLoggedUser, false},
};

// The two brackets are the only keywords without letters; they are matched exactly, like the
// symbols in kExtraTexts.
bool IsSymbol(TConditionOperator op) { return op == coOpenBracket || op == coCloseBracket; }

}  // namespace

std::string TDataClassField::DataTypeToStr(DataType type) {
  return type < kDataTypeCount ? kDataTypes[type].label : "";
}

uint16_t TDataClassField::DataTypeToVarType(DataType type, bool booleanAsText) {
  if (type >= kDataTypeCount) return varEmpty;
  // The flag affects dtBoolean alone and must be tested before the table, whose row would give
  // varBoolean.
  if (type == dtBoolean && booleanAsText) return varUString;
  return kDataTypes[type].varType;
}

std::string TDataClassField::DataTypeToVarTypeJSText(DataType type) {
  return type < kDataTypeCount ? kDataTypes[type].jsType : "AttributeRawType.Empty";
}

// Only the first character decides, and its case matters: "A" and "Archive" both give "Archive",
// while "a" matches no case.
std::string StorageTypeToStr(const TStorageType& storageType) {
  if (!storageType.empty()) {
    switch (storageType[0]) {
      case 'W': return "Working";
      case 'A': return "Archive";
      case 'B': return "Backup";
      default: break;
    }
  }
  return "W";
}

std::string ConditionOperatorToSerializationString(TConditionOperator op) {
  // The operator is used as an array index in the next line, so its range is checked first.
  VELMORAN_ASSERT(op < kConditionOperatorCount, "fix enum");
  return kOperatorKeywords[op];
}

TConditionOperator SerializationStringToConditionOperator(std::string_view text) {
  // A missing operator means equality; it is accepted here and never reaches the assertion at the
  // end.
  if (text.empty()) return coEqual;
  for (int i = 0; i < kConditionOperatorCount; ++i) {
    const auto op = static_cast<TConditionOperator>(i);
    const std::string_view keyword = kOperatorKeywords[i];
    if (IsSymbol(op) ? text == keyword : AsciiSameText(text, keyword)) return op;
  }
  for (const ExtraText& extra : kExtraTexts) {
    if (extra.symbol ? text == extra.text : AsciiSameText(text, extra.text)) return extra.op;
  }
  // Reached when the text is in neither table, for instance after a keyword was changed in only
  // one place.
  VELMORAN_ASSERT(false, "fix enum");
  return coEqual;
}

// Compares the texts as written, ignoring only ASCII case: "{AB}" equals "{ab}", but the same
// digits without braces do not match.
bool IsGuidEqual(std::string_view a, std::string_view b) noexcept { return AsciiSameText(a, b); }

}  // namespace velmoran
