/*
 * Sends Variants across the script boundary under the single code 501, where the kind is chosen
 * from the value itself instead of from the code. Incoming tests evaluate a script expression and
 * look at the type tag of the resulting Variant before its content. Outgoing tests compare a text
 * describing what the script received, and some tests chain both directions to show that a script
 * value survives the round trip. Values that cannot cross are checked by their assertion text.
 */
#include <gtest/gtest.h>

#include "marshalling_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

class VariantValueTest : public MarshallingTest {
protected:
  // The caller gives no expected type, so a wrong choice of kind shows up in Type() and is not
  // hidden by a conversion.
  Variant InV(const std::string& source) { return In<Variant>(501, source); }
  std::string OutV(const Variant& v) { return Out<Variant>(501, v); }
};

// Scripts have one number kind, so the Variant type follows the value: 5 is varInteger, 3000000000
// exceeds the int32 maximum of 2147483647 and becomes varUInt32, and 1.5 needs varDouble. A bigint
// becomes varInt64 even when it is as small as 10n.
TEST_F(VariantValueTest, IncomingScalarsByKind) {
  struct Case {
    const char* source;
    uint16_t type;
    const char* text;
  };
  const Case cases[] = {
      {"5", varInteger, "5"},          {"3000000000", varUInt32, "3000000000"},
      {"1.5", varDouble, "1.5"},       {"10n", varInt64, "10"},
      {"true", varBoolean, "True"},    {"false", varBoolean, "False"},
      {"'text'", varUString, "text"},  {"new String('s')", varUString, "s"},
      {"null", varEmpty, ""},          {"undefined", varEmpty, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const Variant v = InV(c.source);
    EXPECT_EQ(v.Type(), c.type);
    // Rows of type varEmpty are checked by their type alone and not converted to text.
    if (c.type != varEmpty) {
      EXPECT_EQ(v.AsString(), c.text);
    }
  }
  // Dates stand outside the table because they are compared as day numbers: 0 ms gives day 0,
  // while 43200000 ms gives 25569 + 0.5.
  const Variant date = InV("new Date(0)");
  EXPECT_EQ(date.Type(), varDate);
  EXPECT_EQ(date.AsDate(), 0.0);
  EXPECT_EQ(InV("new Date(43200000)").AsDate(), 25569.5);
}

// A plain script array becomes an array of Variants in which each element has its own type, nested
// arrays included. A typed array keeps one element type for the whole array.
TEST_F(VariantValueTest, IncomingArraysAndBinaryData) {
  const Variant nested = InV("[1, [2, 3]]");
  // Type and count are asserted before the elements are indexed, so a wrong shape stops the test
  // here.
  ASSERT_EQ(nested.Type(), varArray | varVariant);
  ASSERT_EQ(nested.ArrayCount(), 2u);
  EXPECT_EQ(nested[0].Type(), varInteger);
  ASSERT_EQ(nested[1].Type(), varArray | varVariant);
  ASSERT_EQ(nested[1].ArrayCount(), 2u);
  EXPECT_EQ(nested[1][1].AsInteger(), 3);

  const Variant doubles = InV("new Float64Array([0.5, 2])");
  ASSERT_EQ(doubles.Type(), varArray | varDouble);
  ASSERT_EQ(doubles.ArrayCount(), 2u);
  EXPECT_EQ(doubles[0].AsDouble(), 0.5);

  // A DataView has no element type, so it arrives as bytes: 16 for the 16-byte buffer.
  const Variant view = InV("new DataView(new ArrayBuffer(16))");
  EXPECT_EQ(view.Type(), varArray | varByte);
  EXPECT_EQ(view.Bytes().size(), 16u);

  const Variant ints = InV("new Int16Array([-1, 300])");
  ASSERT_EQ(ints.Type(), varArray | varSmallint);
  // 300 does not fit into one byte, so this shows that the elements are read two bytes wide.
  EXPECT_EQ(ints[1].AsInteger(), 300);
}

TEST_F(VariantValueTest, IncomingObjectsBecomeHandleVariants) {
  struct Case {
    const char* source;
    uint16_t type;
  };
  // An arrow function cannot be called with new and arrives as varJsFunction. A function
  // expression can, so it is expected as a class constructor, just like the class.
  const Case cases[] = {{"() => 1", varJsFunction},       {"(class A {})", varJsClassConstructor},
                        {"(function f() {})", varJsClassConstructor}, {"({ a: 1 })", varJsObject}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const Variant v = InV(c.source);
    EXPECT_EQ(v.Type(), c.type);
    auto* handle = TTypeHelper::VariantAsObject<Tv8JsObject>(v);
    ASSERT_NE(handle, nullptr);
    // The kind is recorded twice, in the Variant's type and in the handle. The code that GetV8Type
    // derives from the first must equal the one the handle reports.
    EXPECT_EQ(handle->V8Type(), TTypeHelper::GetV8Type(c.type));
    // And back out again: the script sees its own value.
    EXPECT_NE(OutV(v), "undefined");
  }
  EXPECT_EQ(OutV(InV("(function named() {})")), "function named");
  // An evaluation waits for a promise result; inside an array a promise arrives as itself.
  const Variant promise = InV("[new Promise(() => {})]")[0];
  EXPECT_EQ(promise.Type(), varJsPromise);
  EXPECT_NE(TTypeHelper::VariantAsObject<Tv8Promise>(promise), nullptr);
}

TEST_F(VariantValueTest, OutgoingValuesByVariantType) {
  struct Case {
    const char* name;
    Variant value;
    const char* expected;
  };
  // Currency is held as an integer scaled by 10000, so 123456 arrives as 12.3456. The casts to
  // long long and unsigned long long make the arguments 64 bits wide, which is why even 42 is
  // expected as a bigint. The integer array passes its length of 8 explicitly, since a string
  // built from the literal alone would end at the first zero byte.
  const Case cases[] = {
      {"empty", Variant(), "undefined"},
      {"null", Variant::Null(), "undefined"},
      {"smallint", Variant(int16_t{-3}), "number -3"},
      {"integer", Variant(5), "number 5"},
      {"single", Variant(1.5f), "number 1.5"},
      {"double", Variant(2.5), "number 2.5"},
      {"currency", Variant::FromCurrencyScaled(123456), "number 12.3456"},
      {"date 0", Variant::FromDate(0), "Date 0"},
      {"no date", Variant::FromDate(-700000), "Date 0"},
      {"date", Variant::FromDate(25569.5), "Date 43200000"},
      {"boolean", Variant(true), "boolean true"},
      {"shortint", Variant(int8_t{-8}), "number -8"},
      {"byte", Variant(uint8_t{200}), "number 200"},
      {"word", Variant(uint16_t{60000}), "number 60000"},
      {"longword", Variant(uint32_t{3000000000u}), "number 3000000000"},
      {"int64", Variant(static_cast<long long>(-42)), "bigint -42"},
      {"uint64", Variant(static_cast<unsigned long long>(42)), "bigint 42"},
      {"olestr", Variant::FromString("ole", varOleStr), "string ole"},
      {"string", Variant::FromString("h\xC3\xA9", varString), "string h\xC3\xA9"},
      {"ustring", Variant("u"), "string u"},
      {"variant array", VarArrayOf({Variant(1), Variant("a"), Variant(true)}),
       "Array 3 [number 1, string a, boolean true]"},
      {"nested array", VarArrayOf({Variant(1), VarArrayOf({Variant(2), Variant(3)})}),
       "Array 2 [number 1, Array 2 [number 2, number 3]]"},
      {"byte array", Variant::FromBytes(std::string("\x01\x02\x03\x04", 4)), "ArrayBuffer 4 [1,2,3,4]"},
      // All the bytes of a wider numeric array, not just as many as it has elements.
      {"integer array", Variant::FromArrayData(varInteger, std::string("\x01\0\0\0\x02\0\0\0", 8)),
       "ArrayBuffer 8 [1,0,0,0,2,0,0,0]"},
      {"text array", [] {
         // Built in a lambda called on the spot, because the elements are set one at a time after
         // creation. CreateArray fixes the element type as varUString, whereas VarArrayOf builds
         // an array of Variants.
         Variant v = Variant::CreateArray(varUString, 2);
         v.SetElement(0, Variant("x"));
         v.SetElement(1, Variant("y"));
         return v;
       }(), "Array 2 [string x, string y]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutV(c.value), c.expected);
  }
}

// Both refusals are assertion failures raised while the value is being sent, so reaching FAIL
// means that the value crossed.
TEST_F(VariantValueTest, RefusedVariants) {
  try {
    OutV(Variant::FromError(5));
    FAIL() << "an error value was sent";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Not supported variant type");
  }
  RefPtr<IInterface> plain(static_cast<TInterfacedObject*>(New<TInterfacedObject>()));
  try {
    OutV(Variant::FromInterface(plain, varUnknown));
    FAIL() << "a plain interface was sent";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Only Tv8Object objects are supported");
  }
  // A handle Variant whose object is of another class crosses as undefined.
  const Variant fn = InV("() => 1");
  // The function handle is wrapped again under varJsPromise, so tag and object disagree. Unlike
  // the two cases above, this raises nothing.
  EXPECT_EQ(OutV(Variant::FromInterface(fn.Interface(), varJsPromise)), "undefined");
}
