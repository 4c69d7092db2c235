/*
 * Pins down how a Variant gets its type code, converts between kinds, counts interface references
 * and shares array storage until one side is written. Values are compared through operator==,
 * which looks at the type code as well as the contents, so a right number under a wrong code
 * fails. Impossible conversions surface as EConvertError, while bad indexes and unsuitable codes
 * given to the factories raise argument exceptions. The tests share no state; a PrintTo overload
 * makes gtest's failure output readable.
 */
#include "common/base/variant.h"

#include <gtest/gtest.h>

#include "support/counted_thing.h"

#include <atomic>

#include "platform/exception.h"

using namespace velmoran;

namespace velmoran {
// gtest finds this overload by argument-dependent lookup, so it has to live in the namespace of
// Variant. Arrays print as their type and count, such as [3], because a byte array's AsString
// raises.
static void PrintTo(const Variant& v, std::ostream* os) {
  *os << VarTypeName(v.Type());
  // A value without a text form prints its type name only; an exception escaping from here would
  // hide the failure being reported.
  try {
    *os << " " << (v.IsArray() ? "[" + std::to_string(v.ArrayCount()) + "]" : v.AsString());
  } catch (const Exception&) {
  }
}
}  // namespace velmoran

namespace {

using testing_support::CountedThing;

}  // namespace

// The C++ type of the argument selects the code. Kinds that share a C++ type with another, such as
// currency and date with double, go through named factories. Array codes combine varArray with the
// element's code, and a null object still has the type varObject.
TEST(VariantTest, ConstructorsKeepTheExactTypeCode) {
  struct Case {
    Variant value;
    uint16_t type;
  } cases[] = {
      {Variant(), varEmpty},
      {Variant::Null(), varNull},
      {Variant(int16_t(-2)), varSmallint},
      {Variant(int32_t(7)), varInteger},
      {Variant(1.5f), varSingle},
      {Variant(1.5), varDouble},
      {Variant::FromCurrency(1.25), varCurrency},
      {Variant::FromDate(45000.5), varDate},
      {Variant::FromString("a", varOleStr), varOleStr},
      {Variant::FromError(5), varError},
      {Variant(true), varBoolean},
      {Variant(int8_t(-1)), varShortInt},
      {Variant(uint8_t(200)), varByte},
      {Variant(uint16_t(60000)), varWord},
      {Variant(uint32_t(4000000000u)), varLongWord},
      {Variant(int64_t(1) << 40), varInt64},
      {Variant(5LL), varInt64},
      {Variant(uint64_t(1) << 63), varUInt64},
      {Variant("text"), varUString},
      {Variant(std::string("text")), varUString},
      {Variant::FromString("x", varString), varString},
      {Variant::FromBytes(std::string("\x01\x02", 2)), varArray | varByte},
      {VarArrayOf({1, "a"}), varArray | varVariant},
      {Variant::FromObject(nullptr), varObject},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.Type(), c.type) << VarTypeName(c.type);
}

TEST(VariantTest, ClassicConversions) {
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  EXPECT_EQ(Variant(" -12").AsInt64(), -12);
  EXPECT_EQ(Variant(2.5).AsInt64(), 2);   // half to even
  EXPECT_EQ(Variant(3.5).AsInt64(), 4);
  // True becomes -1, the integer with all bits set, not 1.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  // An empty variant converts to 0, whereas a null one raises.
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_DOUBLE_EQ(Variant("1.25").AsDouble(), 1.25);
  // Currency is held as an integer count of ten-thousandths, so 12345 stands for 1.2345.
  EXPECT_DOUBLE_EQ(Variant::FromCurrencyScaled(12345).AsDouble(), 1.2345);
  EXPECT_EQ(Variant(1.5).AsString(), "1.5");
  // A single is formatted at its own precision; widened to double first, it would show digits such
  // as 0.10000000149.
  EXPECT_EQ(Variant(0.1f).AsString(), "0.1");
  EXPECT_EQ(Variant(true).AsString(), "True");
  // 125000 ten-thousandths are 12.5, printed without trailing zeros.
  EXPECT_EQ(Variant::FromCurrencyScaled(125000).AsString(), "12.5");
  // A date with no time of day prints as the date alone.
  EXPECT_EQ(Variant::FromDate(EncodeDate(2024, 5, 1)).AsString(), "2024-05-01");
  EXPECT_EQ(Variant::Null().AsString(), "");
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  // The largest unsigned value must not pass through int64 on its way to text, or it would print
  // as -1.
  EXPECT_EQ(Variant(uint64_t(18446744073709551615ull)).AsString(), "18446744073709551615");
}

TEST(VariantTest, BadConversionsRaiseConvertError) {
  EXPECT_THROW(Variant("abc").AsInteger(), EConvertError);
  EXPECT_THROW(Variant::Null().AsInteger(), EConvertError);
  EXPECT_THROW(Variant("x").AsDouble(), EConvertError);
  EXPECT_THROW(Variant("maybe").AsBoolean(), EConvertError);
  // 2^40 fits int64 but not the 32-bit result, and it raises rather than being truncated.
  EXPECT_THROW(Variant(int64_t(1) << 40).AsInteger(), EConvertError);
  EXPECT_THROW(Variant(1e300).AsInt64(), EConvertError);
  // NaN fails ordinary range comparisons in both directions, so it needs a check of its own before
  // the cast.
  EXPECT_THROW(Variant(std::numeric_limits<double>::quiet_NaN()).AsInt64(), EConvertError);
  EXPECT_THROW(Variant::FromBytes("ab").AsString(), EConvertError);
  // The range is that of the target code: a byte ends at 255.
  EXPECT_THROW(Variant(int32_t(300)).AsType(varByte), EConvertError);
  EXPECT_THROW(Variant(uint32_t(4000000000u)).AsInteger(), EConvertError);
  EXPECT_THROW(Variant(uint64_t(UINT64_MAX)).AsInt64(), EConvertError);
  EXPECT_THROW(Variant(-1).AsUInt64(), EConvertError);
  try {
    Variant("abc").AsInteger();
  } catch (const EConvertError& e) {
    // The message names the source and target types, not the text that could not be converted.
    EXPECT_EQ(e.Message(), "Could not convert variant of type (UnicodeString) into type (Integer)");
  }
}

TEST(VariantTest, AsTypeConvertsToEveryScalarCode) {
  struct Case {
    Variant from;
    // The code asked of AsType; the expected value carries the same code except for varVariant,
    // which leaves the value as it is.
    uint16_t to;
    Variant expected;
  } cases[] = {
      {Variant("7"), varSmallint, Variant(int16_t(7))},
      {Variant(7.0), varInteger, Variant(7)},
      {Variant(7), varSingle, Variant(7.0f)},
      {Variant(7), varDouble, Variant(7.0)},
      {Variant("1.5"), varCurrency, Variant::FromCurrencyScaled(15000)},
      {Variant("2024-05-01"), varDate, Variant::FromDate(EncodeDate(2024, 5, 1))},
      {Variant(7), varOleStr, Variant::FromString("7", varOleStr)},
      {Variant(1), varBoolean, Variant(true)},
      {Variant(-7), varShortInt, Variant(int8_t(-7))},
      {Variant(255), varByte, Variant(uint8_t(255))},
      {Variant(65535), varWord, Variant(uint16_t(65535))},
      {Variant(int64_t(4000000000LL)), varLongWord, Variant(uint32_t(4000000000u))},
      {Variant("-5"), varInt64, Variant(int64_t(-5))},
      {Variant("18446744073709551615"), varUInt64, Variant(uint64_t(UINT64_MAX))},
      {Variant(true), varString, Variant::FromString("True", varString)},
      {Variant(1), varVariant, Variant(1)},
      {Variant(1), varEmpty, Variant()},
      {Variant(1), varNull, Variant::Null()},
  };
  // Because equality includes the type code, returning the source unchanged would fail wherever
  // the code differs: 7 as varDouble must equal 7.0, not the integer 7.
  for (const auto& c : cases) EXPECT_EQ(c.from.AsType(c.to), c.expected) << VarTypeName(c.to);
  EXPECT_THROW(Variant::Null().AsType(varInteger), EConvertError);
  // Interface and error codes cannot be reached by conversion, even from a plain integer.
  EXPECT_THROW(Variant(1).AsType(varUnknown), EConvertError);
  EXPECT_THROW(Variant(1).AsType(varError), EConvertError);
}

TEST(VariantTest, InterfaceValuesAreCounted) {
  CountedThing thing;
  {
    RefPtr<IInterface> ref(&thing);
    Variant v(ref);
    EXPECT_EQ(v.Type(), varUnknown);
    Variant copy = v;
    // ref, v and copy hold one reference each.
    EXPECT_EQ(thing.fCount, 3);
    EXPECT_EQ(copy.Interface().get(), &thing);
    // An interface can be stored under another code than varUnknown and still counts as an
    // interface.
    Variant script = Variant::FromInterface(ref, varJsFunction);
    EXPECT_TRUE(script.IsInterface());
  }
  EXPECT_EQ(thing.fCount, 0);
  // The code is checked even when the pointer is null: varInteger cannot label an interface.
  EXPECT_THROW(Variant::FromInterface(nullptr, varInteger), EArgumentException);
}

TEST(VariantTest, ArraysCopyOnWrite) {
  Variant a = Variant::CreateArray(varInteger, 2);
  a.SetElement(0, 1);
  // The text is converted to the element type on the way in, which is why a[1] later reports
  // varInteger.
  a.SetElement(1, "2");
  Variant b = a;
  b.SetElement(0, 9);
  EXPECT_EQ(a[0].AsInteger(), 1);
  EXPECT_EQ(b[0].AsInteger(), 9);
  EXPECT_EQ(a[1].Type(), varInteger);
  // Elements lie back to back as four little-endian bytes each. The explicit length keeps the
  // embedded zeros.
  EXPECT_EQ(a.ArrayData(), std::string("\x01\0\0\0\x02\0\0\0", 8));
  // Index 2 equals the count and is already outside.
  EXPECT_THROW(a.Element(2), EArgumentOutOfRangeException);
  EXPECT_THROW(a.SetElement(0, "x"), EConvertError);
}

TEST(VariantTest, ArrayDataRoundTrips) {
  for (uint16_t t : {varSmallint, varInteger, varSingle, varDouble, varCurrency, varDate,
                     varBoolean, varShortInt, varByte, varWord, varLongWord, varInt64,
                     varUInt64}) {
    Variant a = Variant::CreateArray(t, 3);
    // Element 0 is left as CreateArray made it, so the round trip also covers an element never
    // set.
    a.SetElement(1, 1);
    a.SetElement(2, t == varBoolean ? Variant(true) : Variant(5));
    std::string data = a.ArrayData();
    EXPECT_EQ(data.size(), 3u * static_cast<size_t>(VarTypeElementSize(t))) << VarTypeName(t);
    // A trailing partial element is ignored.
    Variant b = Variant::FromArrayData(t, VarTypeElementSize(t) > 1 ? data + "\x7F" : data);
    // The extra byte is appended only for elements wider than one byte. For varInteger, 13 bytes
    // still give three elements; for varByte it would be a fourth element and the arrays would
    // differ.
    EXPECT_EQ(a, b) << VarTypeName(t);
  }
  // Texts have no fixed element size, so raw bytes cannot be split into them.
  EXPECT_THROW(Variant::FromArrayData(varUString, "ab"), EArgumentException);
  // The elements are variants themselves, so there is no flat byte form to return.
  EXPECT_THROW(VarArrayOf({1}).ArrayData(), EConvertError);
}

TEST(VariantTest, ByteArraysHoldTheirBytes) {
  Variant v = Variant::FromBytes(std::vector<uint8_t>{0, 255, 7});
  EXPECT_EQ(v.ArrayCount(), 3u);
  // The length is given because the first byte is NUL.
  EXPECT_EQ(v.Bytes(), std::string("\0\xFF\x07", 3));
  EXPECT_EQ(v[1].Type(), varByte);
  // Elements read back unsigned: 0xFF is 255, not -1.
  EXPECT_EQ(v[1].AsInteger(), 255);
  EXPECT_THROW(Variant(1).Bytes(), EConvertError);
}

TEST(VariantTest, EqualityComparesTypeAndValue) {
  EXPECT_EQ(Variant(1), Variant(1));
  // The same number under two type codes is not equal.
  EXPECT_FALSE(Variant(1) == Variant(int64_t(1)));
  EXPECT_FALSE(Variant("a") == Variant::FromString("a", varString));
  EXPECT_EQ(VarArrayOf({1, "x"}), VarArrayOf({1, "x"}));
  // Arrays are compared element by element, not by shared storage.
  EXPECT_FALSE(VarArrayOf({1, "x"}) == VarArrayOf({1, "y"}));
  EXPECT_EQ(Variant::Null(), Variant::Null());
}

TEST(VariantTest, MovedFromIsEmpty) {
  Variant a = VarArrayOf({1, 2});
  Variant b = std::move(a);
  EXPECT_TRUE(a.IsEmpty());  // NOLINT(bugprone-use-after-move)
  // Asking a value that is no array for its count gives 0 instead of raising.
  EXPECT_EQ(a.ArrayCount(), 0u);
  EXPECT_EQ(b.ArrayCount(), 2u);
}

TEST(VariantTest, Utf16Conversions) {
  const std::string s = "a\xC3\xA9\xF0\x9F\x98\x80";  // a, e-acute, an emoji
  std::u16string w = Utf8ToUtf16(s);
  // One unit each for the first two characters and a surrogate pair for the emoji make four.
  EXPECT_EQ(w.size(), 4u);
  EXPECT_EQ(Utf16ToUtf8(w), s);
  EXPECT_EQ(Utf8ToUtf16("\xFF"), std::u16string(1, char16_t(0xFFFD)));
  // Both bytes are malformed on their own, so the pair yields two replacement characters, not one.
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), std::u16string(2, char16_t(0xFFFD)));  // overlong
  // A high surrogate without its partner becomes U+FFFD, whose UTF-8 form is these three bytes.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}
