/*
 * Passes C++ values through typed records to scripts and back, and checks what arrives on the
 * other side. Outgoing tests hand a numeric type code and a value to Out and compare a text that
 * names the script's kind and content; incoming tests give In a script expression and compare the
 * C++ result. The code travels separately from the C++ type, so one code can be paired with
 * several types, as 201 is with 8-bit and 16-bit strings. The remaining tests cover refused
 * values, reference counts of returned handles and the text of a failed conversion.
 */
#include <gtest/gtest.h>

#include <functional>

#include "marshalling_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// A counted object that scripts can never hold.
class TPlainCounted : public TInterfacedObject {};

// An enumeration narrower than its code (one byte against four).
enum class TOrdinal : uint8_t { kFirst, kSecond, kThird, kFourth };

// One row of the outgoing table. The C++ type of the value disappears inside the std::function, so
// rows of different types fit into one array, and the fixture is passed in only when the row runs.
struct OutCase {
  const char* name;
  std::function<std::string(MarshallingTest&)> send;
  const char* expected;
};

}  // namespace

class ValueRecordTest : public MarshallingTest {
protected:
  // T is named explicitly in the rows because deduction would pick another type: Send(2, -5) would
  // send an int, and a bare nullptr would lose its pointer type.
  template <class T>
  static std::function<std::string(MarshallingTest&)> Send(int32_t code, T value) {
    // Code and value are captured by copy, since the callable outlives this call. Out is reached
    // through a MarshallingTest reference, so it has to be accessible there: protected access from
    // a derived class works only through the derived type.
    return [code, value](MarshallingTest& t) { return t.Out<T>(code, value); };
  }
};

// The values are picked to expose a wrong width or sign: 250 would read as -6 in a signed byte,
// and 4000000000 does not fit into an int32. -9007199254740993 lies just beyond 2^53, so a detour
// through a double would change it; both 64-bit rows expect a bigint.
TEST_F(ValueRecordTest, OutgoingValuesByCode) {
  // Adding 0x100000 to an element code gives the code of an array of it: 0x100006 is an array of
  // code 6, 0x10000B one of code 11. Dates are day numbers in which 25569 is 1 January 1970, so
  // 25569.5 becomes half a day, 43200000 ms, and 25568 becomes -86400000 ms. Day 0 and the far out
  // of range -700000 are both expected as Date 0.
  const OutCase cases[] = {
      {"boolean", Send<bool>(1, true), "boolean true"},
      {"int8", Send<int8_t>(2, -5), "number -5"},
      {"uint8", Send<uint8_t>(3, 250), "number 250"},
      {"int16", Send<int16_t>(4, -300), "number -300"},
      {"uint16", Send<uint16_t>(5, 65000), "number 65000"},
      {"int32", Send<int32_t>(6, -70000), "number -70000"},
      {"uint32", Send<uint32_t>(7, 4000000000u), "number 4000000000"},
      {"int64", Send<int64_t>(8, -9007199254740993LL), "bigint -9007199254740993"},
      {"uint64", Send<uint64_t>(9, 18446744073709551615ULL), "bigint 18446744073709551615"},
      {"float", Send<float>(10, 1.5f), "number 1.5"},
      {"double", Send<double>(11, 2.25), "number 2.25"},
      {"date", Send<double>(12, 25569.5), "Date 43200000"},
      {"date 0", Send<double>(12, 0.0), "Date 0"},
      {"no date", Send<double>(12, -700000.0), "Date 0"},
      {"date before 1970", Send<double>(12, 25568.0), "Date -86400000"},
      {"enumeration as 32 bits", Send<TOrdinal>(6, TOrdinal::kFourth), "number 3"},
      {"character pointer", Send<const char16_t*>(101, u"wide"), "string wide"},
      {"null character pointer", Send<const char16_t*>(101, nullptr), "string "},
      {"8-bit pointer", Send<const char*>(102, "narrow"), "string narrow"},
      {"text", Send<std::string>(201, "h\xC3\xA9llo"), "string h\xC3\xA9llo"},
      {"UTF-8 text", Send<std::string>(202, "h\xC3\xA9llo"), "string h\xC3\xA9llo"},
      {"UTF-16 text", Send<std::u16string>(201, u"wide"), "string wide"},
      {"empty text", Send<std::string>(201, ""), "string "},
      {"nil object", Send<RefPtr<Tv8Object>>(301, nullptr), "undefined"},
      {"nil interface", Send<RefPtr<IInvokable>>(304, nullptr), "undefined"},
      {"nil handle", Send<RefPtr<Tv8Function>>(307, nullptr), "undefined"},
      {"typed array", Send<std::vector<int32_t>>(0x100006, {1, -2, 3}), "Int32Array 3 [1,-2,3]"},
      {"double array", Send<std::vector<double>>(0x10000B, {0.5, 1}), "Float64Array 2 [0.5,1]"},
      {"bytes", Send<std::vector<uint8_t>>(601, {1, 2, 255}), "ArrayBuffer 3 [1,2,255]"},
      {"texts", Send<std::vector<std::string>>(0x100000 + 202, {"a", "b", "c"}),
       "Array 3 [string a, string b, string c]"},
      {"Variants", Send<std::vector<Variant>>(0x100000 + 501, {Variant(1), Variant("x")}),
       "Array 2 [number 1, string x]"},
  };
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.send(*this), c.expected);
  }
}

// The handles come from scripts and are sent back, so the text must describe the original script
// values, down to the function's name. The last check puts one handle into an array twice and
// expects both elements to arrive.
TEST_F(ValueRecordTest, OutgoingHandlesCarryTheirScriptValues) {
  auto fn = Eval<RefPtr<Tv8Function>>(context_.get(), "f.js", "(function named() {})");
  auto obj = Eval<RefPtr<Tv8JsObject>>(context_.get(), "o.js", "({ a: 1 })");
  auto array = Eval<RefPtr<TV8Array>>(context_.get(), "a.js", "[1, 'two']");
  EXPECT_EQ(Out(307, fn), "function named");
  EXPECT_EQ(Out(302, obj), "object [object Object]");
  EXPECT_EQ(Out(600, array), "Array 2 [number 1, string two]");
  EXPECT_EQ(Out(0x100000 + 307, std::vector<RefPtr<Tv8Function>>{fn, fn}), "Array 2 [function named, function named]");
}

TEST_F(ValueRecordTest, RefusedValues) {
  // The callables return nothing, because a row succeeds by throwing. They capture by reference,
  // so the objects declared below must outlive the table.
  struct Case {
    const char* name;
    std::function<void()> send;
    const char* message;
  };
  RefPtr<TPlainCounted> plain(New<TPlainCounted>());
  RefPtr<Tv8JsObject> obj = Tv8JsObject::New(context_.get());
  // The array rows are refused for their element type alone: the vectors and the script array are
  // empty, so no element is needed to trigger the error.
  const Case cases[] = {
      {"array of resolvers", [&] { Out(0x100000 + 306, std::vector<RefPtr<Tv8PromiseResolver>>{}); },
       "Unsupported array element type"},
      {"array of arrays", [&] { Out(0x100000 + 600, std::vector<RefPtr<TV8Array>>{}); }, "Unsupported array element type"},
      {"array element prepared", [&] { In<std::vector<RefPtr<TV8Array>>>(0x100000 + 600, "[]"); },
       "Unsupported array element type"},
      {"plain object", [&] { Out(301, plain); }, "Only Tv8Object objects are supported"},
      {"not an array", [&] { Out<RefPtr<Tv8JsObject>>(600, obj); }, "TV8Array object is expeted"},
      {"object without script class", [&] { Out(301, RefPtr<Tv8Object>(New<Tv8Object>())); },
       "Tv8Object class is not published to javascript environment."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.send();
      // Reached only if nothing was thrown. ADD_FAILURE, unlike FAIL, does not leave the function,
      // so the remaining rows still run.
      ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The 64-bit sources carry the n suffix of a bigint literal, because a plain number literal of
// that size would be rounded before it reached the conversion.
TEST_F(ValueRecordTest, IncomingValuesByCode) {
  EXPECT_EQ(In<bool>(1, "true"), true);
  EXPECT_EQ(In<int8_t>(2, "-5"), -5);
  EXPECT_EQ(In<uint8_t>(3, "250"), 250);
  EXPECT_EQ(In<int16_t>(4, "-300"), -300);
  EXPECT_EQ(In<uint16_t>(5, "65000"), 65000);
  EXPECT_EQ(In<int32_t>(6, "-70000"), -70000);
  EXPECT_EQ(In<uint32_t>(7, "4000000000"), 4000000000u);
  EXPECT_EQ(In<int64_t>(8, "-9007199254740993n"), -9007199254740993LL);
  EXPECT_EQ(In<uint64_t>(9, "18446744073709551615n"), 18446744073709551615ULL);
  EXPECT_EQ(In<float>(10, "1.5"), 1.5f);
  EXPECT_EQ(In<double>(11, "2.25"), 2.25);
  // 43200000 / 86400000 is 0.5 days, added to day 25569. Zero milliseconds is a special case on
  // the next line and gives day 0, the counterpart of the outgoing "date 0" row.
  EXPECT_EQ(In<double>(12, "new Date(43200000)"), 25569.5);
  EXPECT_EQ(In<double>(12, "new Date(0)"), 0.0);  // not 25569
  // The doubled backslash leaves the escape to the script parser, which makes one character of it;
  // the C++ side must receive that character as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(In<std::string>(201, "'h\\u00e9llo'"), "h\xC3\xA9llo");
  EXPECT_EQ(In<std::string>(202, "'h\\u00e9llo'"), "h\xC3\xA9llo");
  EXPECT_EQ(In<std::u16string>(201, "'wide'"), u"wide");
  // The code describes four bytes while TOrdinal holds one, so the number has to be narrowed to
  // the enumeration, not copied over it.
  EXPECT_EQ(In<TOrdinal>(6, "2"), TOrdinal::kThird);
  EXPECT_EQ(In<std::vector<int32_t>>(0x100006, "new Int32Array([1, -2, 3])"), (std::vector<int32_t>{1, -2, 3}));
  EXPECT_EQ(In<std::vector<uint8_t>>(601, "new Uint8Array([7, 8]).buffer"), (std::vector<uint8_t>{7, 8}));
  // Null and undefined leave the empty value.
  EXPECT_EQ(In<int32_t>(6, "null"), 0);
  EXPECT_EQ(In<std::string>(201, "undefined"), "");
  EXPECT_FALSE(In<RefPtr<Tv8Function>>(307, "null"));
  EXPECT_TRUE(In<std::vector<std::string>>(0x100000 + 201, "null").empty());
}

TEST_F(ValueRecordTest, IncomingHandlesAreCountedHandleObjects) {
  auto fn = In<RefPtr<Tv8Function>>(307, "() => 1");
  // The handle is asserted before it is used, since a null RefPtr would otherwise be dereferenced
  // on the next line.
  ASSERT_TRUE(fn);
  EXPECT_EQ(fn->V8Type(), 307);
  EXPECT_EQ(fn->RefCount(), 1);  // the record's reference went with it, this one is ours
  auto ctor = In<RefPtr<Tv8ClassConstructor>>(303, "(class A {})");
  ASSERT_TRUE(ctor);
  EXPECT_EQ(ctor->V8Type(), 303);
  auto array = In<RefPtr<TV8Array>>(600, "[1, 2, 3]");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->Count(), 3u);
  auto promise = In<RefPtr<Tv8Promise>>(305, "new Promise(() => {})");
  EXPECT_TRUE(promise);
  auto ns = In<RefPtr<Tv8JsObject>>(302, "({})");
  EXPECT_TRUE(ns);
}

// In's last argument says whether the record owns the object it holds. The caller must see the
// same result either way: a count of 2 would mean a reference was left behind.
TEST_F(ValueRecordTest, ObjectsComeBackCountedWhetherOrNotTheRecordOwnsThem) {
  for (bool owned : {true, false}) {
    SCOPED_TRACE(owned ? "owned" : "not owned");
    auto fn = In<RefPtr<Tv8Function>>(307, "() => 1", owned);
    ASSERT_TRUE(fn);
    EXPECT_EQ(fn->RefCount(), 1);  // the record is gone; the caller's reference keeps it
    auto values = In<Variant>(501, "[() => 2]", owned);
    // A handle nested in a Variant array has to survive the record as well, so it is looked up
    // only after In has returned.
    EXPECT_NE(TTypeHelper::VariantAsObject<Tv8Function>(values[0]), nullptr);
  }
}

// Only a fragment of the message is compared, and only Tv8Exception is caught, so an exception of
// an unrelated type also fails the test.
TEST_F(ValueRecordTest, WrongKindRaisesTheConversionText) {
  try {
    In<int32_t>(6, "'text'");
    FAIL() << "converted";
  } catch (const Tv8Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Expected js type is"), std::string::npos) << e.what();
  }
}
