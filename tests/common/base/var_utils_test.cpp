/*
 * Checks the helpers that classify variants, convert them and move them into other containers. The
 * tests are mostly tables: a row holds a value and the expected result, and one loop runs it
 * through related functions so that they stay consistent with each other. Conversions receive a
 * default that differs from the good results of most rows, which makes a refused value visible.
 * Later tests cover equality, byte arrays, lists, streams, script quoting and the locale setting,
 * which is shared state and is reset at the end.
 */
#include "common/base/var_utils.h"

#include <gtest/gtest.h>

#include "support/counted_thing.h"

#include <limits>

#include "common/base/interfaced_object.h"
#include "platform/exception.h"

using namespace velmoran;

namespace {

using testing_support::CountedThing;

// Joins a counted object with a text of its own, so it can be compared with a plain CountedThing,
// which offers no such text.
class ScriptThing : public CountedThing, public IVariantText {
public:
  std::string VariantText() override { return "[object Thing]"; }
};

// A stream whose reads fail.
class BrokenStream : public TMemoryStream {
public:
  // Only reading is replaced. Writing still works, so a test can fill the stream first and meet
  // the failure when the data is read back.
  int64_t Read(void*, int64_t) override { throw EReadError("Stream read error"); }
};

}  // namespace

TEST(VarUtilsTest, TypeCodePredicates) {
  struct Case {
    uint16_t type;
    // The expected answers of the four basic predicates. Dates are false in all of them, so they
    // do not count as numeric, whereas booleans are ordinal and therefore do.
    bool ordinal, isFloat, str, object;
  } cases[] = {
      {varEmpty, false, false, false, false},   {varSmallint, true, false, false, false},
      {varInteger, true, false, false, false},  {varSingle, false, true, false, false},
      {varDouble, false, true, false, false},   {varCurrency, false, true, false, false},
      {varDate, false, false, false, false},    {varOleStr, false, false, true, false},
      {varDispatch, false, false, false, true}, {varBoolean, true, false, false, false},
      {varUnknown, false, false, false, true},  {varShortInt, true, false, false, false},
      {varUInt64, true, false, false, false},   {varObject, false, false, false, true},
      {varString, false, false, true, false},   {varUString, false, false, true, false},
      {varJsObject, false, false, false, true}, {varJsArray, false, false, false, true},
      {519, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VarTypeIsOrdinal(c.type), c.ordinal) << c.type;
    EXPECT_EQ(VarTypeIsFloat(c.type), c.isFloat) << c.type;
    // Numeric has no column of its own: it must be true exactly when the type is ordinal or
    // floating.
    EXPECT_EQ(VarTypeIsNumeric(c.type), c.ordinal || c.isFloat) << c.type;
    EXPECT_EQ(VarTypeIsStr(c.type), c.str) << c.type;
    EXPECT_EQ(VarTypeIsObject(c.type), c.object) << c.type;
  }
  EXPECT_TRUE(VarTypeIsArray(0x2011));
  EXPECT_TRUE(VarTypeIsByRef(0x4003));
  // The array flag 0x2000 and the by-reference flag 0x4000 are ignored in this comparison: 0x6003
  // without them is 3, varInteger. 0x2011 leaves 0x11, which is another type.
  EXPECT_TRUE(VarTypeIs(0x6003, varInteger));
  EXPECT_FALSE(VarTypeIs(0x2011, varInteger));
}

TEST(VarUtilsTest, NoValueRule) {
  // Lives on the stack and is declared before the table, so the variant that refers to it lets go
  // before it is destroyed.
  CountedThing thing;
  struct Case {
    Variant value;
    // Zero and false count as real values; Null, an unassigned variant and a null interface do
    // not.
    bool hasValue;
  } cases[] = {
      {Variant(), false},
      {Variant::Null(), false},
      {Variant::FromDate(0), false},
      {Variant::FromDate(NoDate), false},
      {Variant::FromDate(1), true},
      {Variant(""), false},
      {Variant::FromString("", varString), false},
      {Variant(" "), true},
      {Variant::FromInterface(nullptr, varUnknown), false},
      {Variant::FromInterface(nullptr, varJsObject), false},
      {Variant(RefPtr<IInterface>(&thing)), true},
      {Variant(0), true},
      {Variant(0.0), true},  // only dates count 0 as missing
      {Variant(false), true},
      {Variant::FromBytes(""), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VarHasValue(c.value), c.hasValue) << VarTypeName(c.value.Type());
    // Both negative forms must be the exact opposite of VarHasValue for every row.
    EXPECT_EQ(VarIsNullOrClear(c.value), !c.hasValue);
    EXPECT_EQ(VarIsNullOrEmptyOrClear(c.value), !c.hasValue);
  }
  EXPECT_TRUE(VarIsNullOrEmpty(Variant()));
  EXPECT_TRUE(VarIsNullOrEmpty(Variant::Null()));
  EXPECT_FALSE(VarIsNullOrEmpty(Variant("")));
  EXPECT_TRUE(VarIsNullOrZeroDate(Variant::FromDate(NoDate)));
  EXPECT_TRUE(VarIsNullOrZeroDate(Variant::FromDate(0)));
  EXPECT_FALSE(VarIsNullOrZeroDate(Variant::FromDate(2)));
  // Despite the name, the value has to be of date type: the integer 0 and Null are both refused.
  EXPECT_FALSE(VarIsNullOrZeroDate(Variant(0)));
  EXPECT_FALSE(VarIsNullOrZeroDate(Variant::Null()));
  EXPECT_TRUE(VarIsDate(Variant::FromDate(2)));
}

TEST(VarUtilsTest, VarIsBool) {
  EXPECT_TRUE(VarIsBool(Variant(true)));
  // The second argument decides whether text may count as a boolean. With it, "false", "t" and
  // "TRUE" qualify in either string type, but "yes" does not, and neither does the number 1.
  EXPECT_TRUE(VarIsBool(Variant("false"), true));
  EXPECT_FALSE(VarIsBool(Variant("false"), false));
  EXPECT_TRUE(VarIsBool(Variant("t"), true));
  EXPECT_TRUE(VarIsBool(Variant::FromString("TRUE", varOleStr), true));
  EXPECT_FALSE(VarIsBool(Variant("yes"), true));
  EXPECT_FALSE(VarIsBool(Variant(1), true));
}

TEST(VarUtilsTest, V2Str) {
  CountedThing thing;
  ScriptThing script;
  EXPECT_EQ(V2Str(Variant::FromDate(0)), "");
  EXPECT_EQ(V2Str(Variant::FromDate(NoDate)), "");
  EXPECT_EQ(V2Str(Variant("")), "");
  EXPECT_EQ(V2Str(Variant(RefPtr<IInterface>(&thing))), "");
  EXPECT_EQ(V2Str(Variant::FromInterface(RefPtr<IInterface>(&script), varJsObject)), "");
  EXPECT_EQ(V2Str(Variant(12)), "12");
  EXPECT_EQ(V2Str(Variant(2.5)), "2.5");
  EXPECT_EQ(V2Str(Variant("abc")), "abc");
  EXPECT_EQ(V2Str(Variant::FromError(3)), "");
  EXPECT_EQ(V2Str(VarArrayOf({1})), "");
  // The defaulted form passes objects to the conversion: script values give their text.
  EXPECT_EQ(V2Str(Variant::FromInterface(RefPtr<IInterface>(&script), varJsObject), "d"),
            "[object Thing]");
  // This object has no text to offer, so the default is used, unlike the script object above.
  EXPECT_EQ(V2Str(Variant(RefPtr<IInterface>(&thing)), "d"), "d");
  EXPECT_EQ(V2Str(Variant::Null(), "d"), "d");
  EXPECT_EQ(V2Str(Variant(1), "d"), "1");
  EXPECT_EQ(V2Guid(Variant("0000000000000000000000000000000D")), "0000000000000000000000000000000D");
  EXPECT_EQ(V2Guid(Variant::Null()), "");
  // Every reference the conversions and temporary variants took must have been given back by now.
  EXPECT_EQ(thing.fCount, 0);
}

TEST(VarUtilsTest, V2IntAndV2Int64) {
  struct Case {
    Variant value;
    // -1 is the default passed in below, so it marks a value that was refused. Fractions of
    // floating-point values are cut towards zero (12.9 gives 12, -12.9 gives -12), but the text
    // "12.5" is refused. Booleans, currency and dates are refused as well, and so is uint64_t 5,
    // although it would fit.
    int32_t asInt;
    // Differs from the 32-bit column where only the range is the obstacle: 8589934592 is 2 to the
    // power of 33, and 4000000000 and 3e9 also exceed 2147483647.
    int64_t asInt64;
  } cases[] = {
      {Variant("12"), 12, 12},
      {Variant("12.5"), -1, -1},
      {Variant(12.9), 12, 12},
      {Variant(-12.9), -12, -12},
      {Variant(12.9f), 12, 12},
      {Variant(true), -1, -1},
      {Variant::FromCurrency(5), -1, -1},
      {Variant::FromDate(5), -1, -1},
      {Variant::Null(), -1, -1},
      {Variant(), -1, -1},
      {Variant(""), -1, -1},
      {Variant("abc"), -1, -1},
      {Variant("8589934592"), -1, 8589934592LL},
      {Variant(int64_t(8589934592LL)), -1, 8589934592LL},
      {Variant(uint32_t(4000000000u)), -1, 4000000000LL},
      {Variant(uint64_t(5)), -1, -1},
      {Variant(int16_t(-7)), -7, -7},
      {Variant(uint8_t(200)), 200, 200},
      {Variant(3e9), -1, 3000000000LL},
      {Variant(1e300), -1, -1},
      {Variant(std::numeric_limits<double>::quiet_NaN()), -1, -1},
      {Variant::FromString("42", varString), 42, 42},
  };
  for (const auto& c : cases) {
    // The type name serves as the default text, so a failing row without a printable value can
    // still be identified.
    EXPECT_EQ(V2Int(c.value, -1), c.asInt) << V2Str(c.value, VarTypeName(c.value.Type()));
    EXPECT_EQ(V2Int64(c.value, -1), c.asInt64) << V2Str(c.value, VarTypeName(c.value.Type()));
  }
}

TEST(VarUtilsTest, V2FloatV2BoolV2Date) {
  EXPECT_DOUBLE_EQ(V2Float(Variant("1.5"), -1), 1.5);
  // The decimal sign is a point; a comma makes the text unreadable and yields the default.
  EXPECT_DOUBLE_EQ(V2Float(Variant("1,5"), -1), -1);
  EXPECT_DOUBLE_EQ(V2Float(Variant::FromDate(45000.25), -1), 45000.25);
  // Scaled currency counts ten-thousandths, so 15000 stands for 1.5.
  EXPECT_DOUBLE_EQ(V2Float(Variant::FromCurrencyScaled(15000), -1), 1.5);
  // The unsigned 64-bit type is accepted here, although the integer conversions above refuse it.
  EXPECT_DOUBLE_EQ(V2Float(Variant(uint64_t(7)), -1), 7);
  EXPECT_DOUBLE_EQ(V2Float(Variant::Null(), -1), -1);
  EXPECT_DOUBLE_EQ(V2Float(Variant(), -1), -1);
  EXPECT_DOUBLE_EQ(V2Float(VarArrayOf({1}), -1), -1);

  // Each value is converted with both defaults. Equal columns mean it was recognised; false and
  // true mean that the default came back, as for "yes" and the integer 1. The text "2.5" is
  // recognised and counts as true.
  struct BoolCase {
    Variant value;
    bool expected;  // with the default false
    bool withTrue;  // with the default true
  } bools[] = {
      {Variant("1"), true, true},       {Variant("0"), false, false},
      {Variant("t"), true, true},       {Variant("F"), false, false},
      {Variant("TRUE"), true, true},    {Variant("false"), false, false},
      {Variant("yes"), false, true},    {Variant(""), false, true},
      {Variant(true), true, true},      {Variant(1), false, true},
      {Variant::Null(), false, true},   {Variant("2.5"), true, true},
  };
  for (const auto& c : bools) {
    EXPECT_EQ(V2Bool(c.value, false), c.expected) << V2Str(c.value);
    EXPECT_EQ(V2Bool(c.value, true), c.withTrue) << V2Str(c.value);
  }

  EXPECT_EQ(V2Date(Variant::Null()), NoDate);
  // A date of 0 is treated as missing, so it gives NoDate just as Null does.
  EXPECT_EQ(V2Date(Variant::FromDate(0)), NoDate);
  EXPECT_EQ(V2Date(Variant("garbage")), NoDate);
  EXPECT_DOUBLE_EQ(V2Date(Variant("2024-05-01")), EncodeDate(2024, 5, 1));
  // The .5 is half a day, and it must survive the conversion.
  EXPECT_DOUBLE_EQ(V2DateTime(Variant::FromDate(3.5)), 3.5);
  // A plain number is taken as a day number.
  EXPECT_DOUBLE_EQ(V2Date(Variant(4)), 4.0);
}

TEST(VarUtilsTest, IsSame) {
  struct Case {
    Variant a, b;
    // Values are compared across types: 1 equals 1.0 and "1", and true equals "True". Text is
    // case-sensitive, Empty differs from Null, and an array never equals the single value it
    // holds. UINT64_MAX and -1 have the same 64 bits but must still differ.
    bool same;
  } cases[] = {
      {Variant(), Variant(), true},
      {Variant(), Variant::Null(), false},
      {Variant::Null(), Variant::Null(), true},
      {Variant(1), Variant(int64_t(1)), true},
      {Variant(1), Variant(1.0), true},
      {Variant(1), Variant("1"), true},
      {Variant(1), Variant("x"), false},  // the comparison fails
      {Variant("a"), Variant("A"), false},
      {Variant("a"), Variant::FromString("a", varString), true},
      {Variant(true), Variant("True"), true},
      {Variant(uint64_t(UINT64_MAX)), Variant(int64_t(-1)), false},
      {Variant::FromDate(2), Variant(2.0), true},
      {Variant::FromBytes("ab"), Variant::FromBytes("ab"), true},
      {Variant::FromBytes("ab"), Variant::FromBytes("ac"), false},
      {Variant::FromBytes("ab"), Variant::FromBytes("abc"), false},
      // Every byte of the element data counts, not only the first count bytes.
      {Variant::FromArrayData(varInteger, std::string("\1\0\0\0\2\0\0\0", 8)),
       Variant::FromArrayData(varInteger, std::string("\1\0\0\0\3\0\0\0", 8)), false},
      {VarArrayOf({1, "a"}), VarArrayOf({1, "a"}), true},
      {VarArrayOf({1, "a"}), VarArrayOf({1, "b"}), false},
      {VarArrayOf({1}), Variant(1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TVarUtils::IsSame(c.a, c.b), c.same)
        << VarTypeName(c.a.Type()) << " / " << VarTypeName(c.b.Type());
    // Must stay the plain opposite, also for 1 against "x", where a failed comparison counts as
    // not the same.
    EXPECT_EQ(TVarUtils::IsNotSame(c.a, c.b), !c.same);
  }
}

TEST(VarUtilsTest, ByteArraysAndSizes) {
  EXPECT_TRUE(TVarUtils::BytesToVariantArray("").IsEmpty());
  Variant bytes = TVarUtils::BytesToVariantArray(std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(bytes.Type(), 0x2011);
  EXPECT_EQ(TVarUtils::VariantArrayToBytes(bytes), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(TVarUtils::VariantArrayToAnsiString(bytes), "\x01\x02\x03");
  EXPECT_TRUE(TVarUtils::VariantArrayToBytes(Variant(5)).empty());
  // An array of variants has no bytes to hand out, so it gives an empty result just like the
  // number before it.
  EXPECT_TRUE(TVarUtils::VariantArrayToBytes(VarArrayOf({1})).empty());

  struct SizeCase {
    Variant value;
    // Bytes of the data, with -1 where no size can be given. The text "ab" takes 4 because Unicode
    // strings count two bytes per UTF-16 unit. The two UTF-8 bytes of U+00E9 are one such unit as
    // varOleStr, so 2, and also 2 as varString, where the bytes themselves count. Three integers
    // take 3 * 4 = 12, but an array of variants gives -1.
    int64_t size;
  } sizes[] = {
      {Variant(int16_t(1)), 2},   {Variant(true), 2},
      {Variant(uint16_t(1)), 2},  {Variant(1), 4},
      {Variant(1.0f), 4},         {Variant::FromError(1), 4},
      {Variant(uint32_t(1)), 4},  {Variant(1.0), 8},
      {Variant::FromCurrency(1), 8}, {Variant::FromDate(1), 8},
      {Variant(int64_t(1)), 8},   {Variant(uint64_t(1)), 8},
      {Variant(int8_t(1)), 1},    {Variant(uint8_t(1)), 1},
      {Variant("ab"), 4},         {Variant::FromString("\xC3\xA9", varOleStr), 2},
      {Variant::FromString("\xC3\xA9", varString), 2},
      {Variant::FromInterface(nullptr, varJsPromise), 8},
      {Variant(), -1},            {Variant::Null(), -1},
      {Variant::FromBytes("abc"), 3},
      {Variant::CreateArray(varInteger, 3), 12},
      {VarArrayOf({1, 2}), -1},
  };
  for (const auto& c : sizes) EXPECT_EQ(GetVarTypeSize(c.value), c.size) << VarTypeName(c.value.Type());
  EXPECT_EQ(VarArrayElementCount(VarCreateVector(varDouble, 4)), 4);
  // A value that is no array has zero elements rather than raising an error.
  EXPECT_EQ(VarArrayElementCount(Variant(1)), 0);
}

TEST(VarUtilsTest, BlobToArray) {
  // Unicode text becomes UTF-16 with the low byte first. The explicit length 4 is needed because
  // the expected bytes contain zeros, and without it the string would end after the "a".
  EXPECT_EQ(TVarUtils::VariantBlobToArray(Variant("ab")).Bytes(), std::string("a\0b\0", 4));
  // varString keeps one byte per character here, so the type code of a text decides what its blob
  // looks like.
  EXPECT_EQ(TVarUtils::VariantBlobToArray(Variant::FromString("x", varString)).Bytes(), "x");
  EXPECT_EQ(TVarUtils::VariantBlobToArray(Variant::FromString("ab", varOleStr)).ArrayCount(), 4u);
  EXPECT_TRUE(TVarUtils::VariantBlobToArray(Variant("")).IsEmpty());
  EXPECT_TRUE(TVarUtils::VariantBlobToArray(Variant(5)).IsEmpty());
  Variant arr = Variant::FromBytes("xyz");
  // A value that is already a byte array comes back equal, with no second conversion.
  EXPECT_EQ(TVarUtils::VariantBlobToArray(arr), arr);
}

TEST(VarUtilsTest, Lists) {
  Variant lines = TVarUtils::StringsToVariantArray({"a", "b"});
  EXPECT_EQ(lines.Type(), varArray | varVariant);
  EXPECT_EQ(lines[1].Type(), varUString);
  EXPECT_EQ(TVarUtils::VariantToStringArray(lines), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(TVarUtils::VariantToStringArray(Variant::Null()).empty());
  // A single value is read as a list of one entry. VariantToVariantArray below differs: it gives
  // nothing for a value that is not an array.
  EXPECT_EQ(TVarUtils::VariantToStringArray(Variant(3)), (std::vector<std::string>{"3"}));
  EXPECT_EQ(TVarUtils::VariantToVariantArray(VarArrayOf({1, "x"})).size(), 2u);
  EXPECT_TRUE(TVarUtils::VariantToVariantArray(Variant(1)).empty());
  // Starts with an entry to show that the target is replaced, not appended to.
  std::vector<std::string> list{"old"};
  TVarUtils::VariantToStrings(VarArrayOf({1, Variant::Null()}), list);
  EXPECT_EQ(list, (std::vector<std::string>{"1", ""}));
  TVarUtils::VariantToStrings(Variant(), list);
  EXPECT_EQ(list, (std::vector<std::string>{""}));
}

TEST(VarUtilsTest, TextOfValues) {
  EXPECT_EQ(TVarUtils::VariantToString(Variant::FromBytes("h\xC3\xA9")), "h\xC3\xA9");
  // FF is not valid UTF-8, so it turns into the replacement character U+FFFD, bytes EF BF BD. The
  // Ansi form on the next line keeps the raw byte, so it suits data that must not change.
  EXPECT_EQ(TVarUtils::VariantToString(Variant::FromBytes("\xFF")), "\xEF\xBF\xBD");
  EXPECT_EQ(TVarUtils::VariantToAnsiString(Variant::FromBytes("\xFF")), "\xFF");
  EXPECT_EQ(TVarUtils::VariantToString(Variant::Null(), "d"), "d");
  EXPECT_EQ(TVarUtils::VariantToString(Variant(7), "d"), "7");
  // An error value and an array of variants have no text form here, so the default is returned.
  EXPECT_EQ(TVarUtils::VariantToString(Variant::FromError(1), "d"), "d");
  EXPECT_EQ(TVarUtils::VariantToString(VarArrayOf({1}), "d"), "d");
}

TEST(VarUtilsTest, Streams) {
  TMemoryStream source("payload");
  // Moves away from the start to show that the whole stream is taken, not just the part after the
  // current position.
  source.SetPosition(3);
  Variant v = TVarUtils::StreamToVariant(&source);
  EXPECT_EQ(v.Bytes(), "payload");
  EXPECT_TRUE(TVarUtils::StreamToVariant(nullptr).IsEmpty());
  BrokenStream broken;
  broken.WriteBuffer("abc");
  // The read error does not reach the caller; it ends in an Empty variant, the same result as for
  // a null stream.
  EXPECT_TRUE(TVarUtils::StreamToVariant(&broken).IsEmpty());

  struct Case {
    Variant value;
    std::string bytes;
  } cases[] = {
      {Variant::FromBytes("ab"), "ab"},
      {Variant("h\xC3\xA9"), "h\xC3\xA9"},
      {Variant::FromString("x", varString), "x"},
      {Variant::FromArrayData(varWord, std::string("\1\0\2\0", 4)), std::string("\1\0\2\0", 4)},
      {Variant(5), ""},
      {Variant::Null(), ""},
  };
  for (const auto& c : cases) {
    // The last argument asks for a rewind, so the stream can be read from position 0 straight
    // away. Arrays of wider elements are written as their raw data: two words give four bytes.
    auto stream = TVarUtils::VariantToStream(c.value, true);
    EXPECT_EQ(stream->ToString(), c.bytes);
    EXPECT_EQ(stream->Position(), 0);
  }
  TMemoryStream target;
  TVarUtils::VariantToStream(Variant("abc"), &target, false);
  // Without the rewind the position stays behind the three bytes written. The next check relies on
  // it, since the same stream is used again.
  EXPECT_EQ(target.Position(), 3);
  TVarUtils::VariantToStream(Variant::Null(), &target, true);
  EXPECT_EQ(target.Position(), 3);  // null writes nothing and does not rewind
}

TEST(VarUtilsTest, ScriptQuoting) {
  // Holds the text with its two quoted forms. Each form escapes its own delimiter and the
  // backslash. A text starting with a backslash and a quote gets three backslashes: two for the
  // backslash itself and one for the quote, so the literal stays open. A line break is written as
  // \n between single quotes but kept as it is in a template. There, a dollar sign is escaped only
  // before an opening brace, so "$5" does not change.
  struct Case {
    const char* text;
    const char* single;
    const char* templ;
  } cases[] = {
      {"it's", "'it\\'s'", "`it's`"},
      {"a`b", "'a`b'", "`a\\`b`"},
      {"plain", "'plain'", "`plain`"},
      {"", "''", "``"},
      {"back\\", "'back\\\\'", "`back\\\\`"},
      {"\\'; evil(); //", "'\\\\\\'; evil(); //'", "`\\\\'; evil(); //`"},
      {"a\nb", "'a\\nb'", "`a\nb`"},
      {"${x}", "'${x}'", "`\\${x}`"},
      {"$5", "'$5'", "`$5`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuotedJsString(c.text), c.single) << c.text;
    EXPECT_EQ(QuotedJsLiterals(c.text), c.templ) << c.text;
  }
  EXPECT_EQ(DoubleQuotedStr("a\"b"), "\"a\"b\"");
}

TEST(VarUtilsTest, ScriptTimeAndLocale) {
  // 86400000 milliseconds are one day, and 1970-01-01 is day 25569, which gives 25570.
  EXPECT_DOUBLE_EQ(FromJSDate(86400000), 25570.0);
  // Zero stays 0 and does not become day 25569.
  EXPECT_DOUBLE_EQ(FromJSDate(0), 0.0);
  TVarUtils::SetLocale(1031);
  EXPECT_EQ(TVarUtils::GetLocale(), 1031u);
  EXPECT_EQ(V2Str(Variant(1.5)), "1.5");  // conversions stay locale-independent
  // Puts the locale back to 1024, so tests that run later in the same process do not see 1031.
  TVarUtils::Init();
  EXPECT_EQ(TVarUtils::GetLocale(), 1024u);
}
