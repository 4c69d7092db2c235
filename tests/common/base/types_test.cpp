/*
 * Checks how the enums of the common types translate to and from text, and which numbers they
 * carry. Operators are run through both directions of the serialization pair, first from one table
 * in enum order, then with extra spellings that are accepted on reading, then with texts that must
 * be refused. Field data types are checked against their label, variant type code and script type
 * name. The remaining tests cover storage type text, GUID comparison, and the ordinals, set bits
 * and enum names that other code may depend on.
 */
#include "common/base/types.h"

#include <gtest/gtest.h>

#include "platform/exception.h"

using namespace velmoran;

namespace {

struct OperatorCase {
  TConditionOperator op;
  const char* written;
};

// Row order matters: the position of a row must equal the ordinal of its operator, so "equal" sits
// at 0, "user" at 32 and "from now" at 34. A new operator needs its row at the matching place, and
// the expected count of 35 has to change with it.
const OperatorCase kOperators[] = {
    {coEqual, "equal"},
    {coNotEqual, "not equal"},
    {coGreaterThan, "greater than"},
    {coLessThan, "less than"},
    {coGreaterThanOrEqual, "greater than or equal"},
    {coLessThanOrEqual, "less than or equal"},
    {coIsNull, "null"},
    {coIsNotNull, "not null"},
    {coIn, "in"},
    {coBetween, "between"},
    {coContaining, "containing"},
    {coLike, "like"},
    {coStartsWith, "starts with"},
    {coEndsWith, "ends with"},
    {coYesterday, "yesterday"},
    {coToday, "today"},
    {coTomorrow, "tomorrow"},
    {coLastWeek, "last week"},
    {coLastMonth, "last month"},
    {coLastYear, "last year"},
    {coThisWeek, "this week"},
    {coThisMonth, "this month"},
    {coThisYear, "this year"},
    {coNextWeek, "next week"},
    {coNextMonth, "next month"},
    {coNextYear, "next year"},
    {coOpenBracket, "("},
    {coCloseBracket, ")"},
    {coLastNDays, "last n days"},
    {coNextNDays, "next n days"},
    {coUntilToday, "until today"},
    {coFromToday, "from today"},
    {coLoggedUser, "user"},
    {coUntilNow, "until now"},
    {coFromNow, "from now"},
};

// Works on its own copy and shifts only the ASCII letters a to z, for example 'a' (97) to 'A'
// (65). Brackets, spaces and other bytes stay as they are, so "(" is simply read a second time in
// the same form.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

TEST(TypesTest, AllOperatorKeywordsBothWays) {
  // A fatal check, because the loop would otherwise run over a table that no longer covers the
  // expected operators.
  ASSERT_EQ(std::size(kOperators), 35u);
  for (size_t i = 0; i < std::size(kOperators); ++i) {
    const auto& c = kOperators[i];
    // Ties the table to the enum values themselves. Inserting an operator in the middle of the
    // enum shifts the ordinals behind it and shows up here, even if its text conversions still
    // work.
    EXPECT_EQ(static_cast<size_t>(c.op), i);
    EXPECT_EQ(ConditionOperatorToSerializationString(c.op), c.written);
    EXPECT_EQ(SerializationStringToConditionOperator(c.written), c.op) << c.written;
    // Writing gives the lower-case form, but reading must accept the same keyword in capitals too.
    EXPECT_EQ(SerializationStringToConditionOperator(Upper(c.written)), c.op) << c.written;
  }
}

// These spellings are tested for reading alone. "!=" gives coNotEqual, for instance, while the
// writer turns that operator into "not equal", so a text read here need not come back in the same
// form.
TEST(TypesTest, FurtherTextsAreRead) {
  struct Case {
    const char* text;
    TConditionOperator op;
  } cases[] = {
      {"", coEqual},           {"=", coEqual},
      {"!=", coNotEqual},      {">", coGreaterThan},
      {"<", coLessThan},       {">=", coGreaterThanOrEqual},
      {"<=", coLessThanOrEqual}, {"is null", coIsNull},
      {"IS NULL", coIsNull},   {"Null", coIsNull},
      {"is not null", coIsNotNull}, {"Is Not Null", coIsNotNull},
      {"current user", coLoggedUser}, {"CURRENT USER", coLoggedUser},
      {"EQUAL", coEqual},      {"Greater Than", coGreaterThan},
  };
  for (const auto& c : cases) EXPECT_EQ(SerializationStringToConditionOperator(c.text), c.op) << c.text;
}

TEST(TypesTest, UnknownOperatorTextsFailWithFixEnum) {
  // Near misses of accepted texts: swapped or doubled signs, a blank before or after the keyword,
  // a keyword cut short ("is") or with a letter added ("userx"). They show that the text is
  // matched whole and is not trimmed first.
  for (const char* text : {"=<", "==", " equal", "equal ", "is", "userx", "=>", "<>", "not"}) {
    try {
      SerializationStringToConditionOperator(text);
      // Does not end the test, so the remaining texts are still tried after one was wrongly
      // accepted.
      ADD_FAILURE() << "'" << text << "' was read";
    } catch (const EAssertionFailed& e) {
      // rfind with start position 0 returns 0 only if the message begins with this prefix. The
      // line number after it is left open, so moving code in types.cpp does not break the test.
      EXPECT_EQ(e.Message().rfind("fix enum (types.cpp, line ", 0), 0u) << e.Message();
    }
  }
  // 35 is one past coFromNow (34), the last operator in the table.
  EXPECT_THROW(ConditionOperatorToSerializationString(static_cast<TConditionOperator>(35)),
               EAssertionFailed);
}

TEST(TypesTest, DataTypeTable) {
  struct Case {
    TFieldDataType type;
    const char* label;
    uint16_t varType;
    const char* js;
  } cases[] = {
      {dtSpec, "Reserved", 0, "AttributeRawType.Empty"},
      {dtBoolean, "Yes/No", 11, "AttributeRawType.Boolean"},
      {dtInteger, "Whole number", 3, "AttributeRawType.Integer"},
      {dtLargeint, "Large whole number", 20, "AttributeRawType.Integer64"},
      {dtNumeric, "Decimal number", 5, "AttributeRawType.Double"},
      {dtCurrency, "Currency", 6, "AttributeRawType.Currency"},
      {dtFloat, "Floating-point numbers", 5, "AttributeRawType.Double"},
      {dtDouble, "Floating-point numbers(double precision)", 5, "AttributeRawType.Double"},
      {dtFMTBcd, "", 0, "AttributeRawType.Empty"},
      {dtDate, "Date", 7, "AttributeRawType.Date"},
      {dtTime, "Time", 7, "AttributeRawType.Date"},
      {dtDateTime, "Date and time", 7, "AttributeRawType.Date"},
      {dtFixString, "Fixed length text", 258, "AttributeRawType.String"},
      {dtVarString, "Variable length text", 258, "AttributeRawType.String"},
      {dtPassword, "Masked text", 258, "AttributeRawType.String"},
      {dtHyperLink, "HyperLink", 258, "AttributeRawType.String"},
      {dtMemo, "Large text", 258, "AttributeRawType.String"},
      {dtRichText, "Large rich text", 258, "AttributeRawType.String"},
      {dtBlob, "Binary", 0x2011, "AttributeRawType.ByteArray"},
      {dtImage, "Image", 0x2011, "AttributeRawType.ByteArray"},
      {dtObject, "Object", 73, "AttributeRawType.Object"},
      {static_cast<TFieldDataType>(21), "", 0, "AttributeRawType.Empty"},
      {static_cast<TFieldDataType>(255), "", 0, "AttributeRawType.Empty"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TDataClassField::DataTypeToStr(c.type), c.label) << int(c.type);
    EXPECT_EQ(TDataClassField::DataTypeToVarType(c.type), c.varType) << int(c.type);
    EXPECT_EQ(TDataClassField::DataTypeToVarTypeJSText(c.type), c.js) << int(c.type);
  }
  // The second argument changes the result for booleans: 258, the code the text types have above,
  // instead of 11. Integers keep 3 with or without it.
  EXPECT_EQ(TDataClassField::DataTypeToVarType(dtBoolean, true), 258);
  EXPECT_EQ(TDataClassField::DataTypeToVarType(dtInteger, true), 3);
}

TEST(TypesTest, StorageTypeText) {
  // Capital "W", "A" and "B" are spelled out. Lower-case letters and the unknown "X" fall back to
  // the code "W", not to the word "Working".
  struct Case {
    const char* type;
    const char* text;
  } cases[] = {
      {"W", "Working"}, {"A", "Archive"}, {"B", "Backup"}, {"w", "W"},
      {"a", "W"},       {"", "W"},        {"X", "W"},      {"Backup", "Backup"},
  };
  for (const auto& c : cases) EXPECT_EQ(StorageTypeToStr(c.type), c.text) << c.type;
}

TEST(TypesTest, GuidCompareIgnoresAsciiCase) {
  EXPECT_TRUE(IsGuidEqual("0000000000000000000000000000000D", "0000000000000000000000000000000d"));
  // The comparison does not insist on GUID length: six characters compare as well as thirty-two.
  EXPECT_TRUE(IsGuidEqual("abcdef", "ABCDEF"));
  EXPECT_FALSE(IsGuidEqual("ABCDEF", "ABCDEE"));
  EXPECT_FALSE(IsGuidEqual("ABC", "ABCD"));
}

TEST(TypesTest, OrdinalsAndSets) {
  // The bare numbers pin the ordinals, so reordering one of these enums fails here.
  EXPECT_EQ(static_cast<int>(TDataClassField::Kind::Calculated), 4);
  EXPECT_EQ(static_cast<int>(ffNonRetrievable), 4);
  EXPECT_EQ(static_cast<int>(scrDeleteRestrict), 4);
  EXPECT_EQ(static_cast<int>(TDataClassTypes::DependencyType::DerivedClassDependency), 3);
  EXPECT_EQ(static_cast<int>(dsfJS), 3);
  EXPECT_EQ(sizeof(TConditionOperator), 1u);
  TDataClassField::Visibility v{TDataClassField::inSearch, TDataClassField::inAttribute};
  // 5 is 1 + 4, so the two flags occupy bits 0 and 2 of the set.
  EXPECT_EQ(v.Bits(), 5u);
  TConditionOperators ops{coFromNow};
  // The one must be 64 bits wide before the shift, since bit 34 lies outside a 32-bit int.
  EXPECT_EQ(ops.Bits(), uint64_t{1} << 34);
  EXPECT_EQ(GetEnumTypeInfo(static_cast<TConditionOperator*>(nullptr)).NameOf(32), "coLoggedUser");
  // One name per ordinal from 0 up to dtObject, hence the + 1.
  EXPECT_EQ(GetEnumTypeInfo(static_cast<TFieldDataType*>(nullptr)).Names.size(), static_cast<size_t>(dtObject) + 1);
  // Data type 0 travels as "dtSpec" in class definitions and attributes, both ways.
  EXPECT_EQ(GetEnumTypeInfo(static_cast<TFieldDataType*>(nullptr)).NameOf(dtSpec), "dtSpec");
  EXPECT_EQ(GetEnumTypeInfo(static_cast<TFieldDataType*>(nullptr)).ValueOf("dtSpec"), 0);
  EXPECT_EQ(GetEnumTypeInfo(static_cast<TConditionValue::Flag*>(nullptr)).ValueOf("field"), 1);
}
