/*
 * Evaluates script expressions into typed TArg records and checks what arrives in the host
 * variable, the record's size and type fields, and the reported errors; one test goes the other
 * way, from host constants into a context. A record names the wanted code and points at the
 * variable, and with kV8Variant the conversion writes the code it chose back into the record.
 * Variables often start with a marker value, so that a write, or the lack of one, can be seen.
 * Results that carry texts, buffers or object cells are read first and then released with
 * v8_value_clear.
 */
#include <cmath>
#include <cstring>

#include "engine_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

// Adds nothing to ContextTest, whose Eval, call_errors_ and context_errors_ the tests use; it only
// gives them a group name.
class ValueConversionTest : public ContextTest {};

// "40+2" into every numeric code: the variable receives 42 at the code's width.
TEST_F(ValueConversionTest, FortyTwoArrivesInEveryNumericCode) {
  struct Case {
    int32_t code;
    size_t width;
    uint64_t expected_bits;
  };
  double d = 42;
  float f = 42;
  // Both start at zero because the float fills only four of the eight bytes; the rest must match
  // the untouched upper half of the zeroed variable in the loop.
  uint64_t dbits = 0, fbits = 0;
  std::memcpy(&dbits, &d, 8);
  std::memcpy(&fbits, &f, 4);
  const Case cases[] = {{kV8Int8, 1, 42}, {kV8Uint8, 1, 42}, {kV8Int16, 2, 42}, {kV8Uint16, 2, 42},
                        {kV8Int32, 4, 42}, {kV8Uint32, 4, 42}, {kV8Int64, 8, 42}, {kV8Uint64, 8, 42},
                        {kV8Float, 4, fbits}, {kV8Double, 8, dbits}, {kV8Variant, 4, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    uint64_t variable = 0;
    TArg arg{c.code, &variable, 0, nullptr};
    ASSERT_TRUE(Eval(u"40+2", &arg));
    // All 64 bits are compared, so non-zero bytes written beyond the code's width would fail the
    // test, as would a float stored where a double is due.
    EXPECT_EQ(variable, c.expected_bits);
    if (c.code == kV8Variant) {
      // 42 fits a signed 32-bit integer, so the variant settles on Int32, which is also why its
      // width in the table is 4.
      EXPECT_EQ(arg._v8VType, kV8Int32);
    }
  }
  EXPECT_TRUE(call_errors_.empty());
}

TEST_F(ValueConversionTest, MismatchIsReportedWithBothTypeNames) {
  struct Case {
    int32_t code;
    const char16_t* source;
    const char16_t* text;
  };
  const Case cases[] = {
      {kV8Date, u"40+2", u"Expected js type is Date. Actual type is Int32"},
      {kV8Boolean, u"40+2", u"Expected js type is Boolean. Actual type is Int32"},
      {kV8Variant, u"new Number(5)", u"Expected js type is Double. Actual type is Double"},
      {kV8Int32, u"'x'", u"Expected js type is Int32. Actual type is String"},
      {kV8Utf8String, u"new String('x')", u"Expected js type is UTF8 String. Actual type is String"},
      // A typed array is taken only for its own element kind.
      {kV8TypedArray + kV8Int32, u"new Float64Array(4)",
       u"Expected js type is TypedArray[ Int32 ]. Actual type is TypedArray[ Double ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.source));
    call_errors_.clear();
    context_errors_.clear();
    // The marker 77 must survive: a refused conversion may not write to the variable.
    int64_t variable = 77;
    TArg arg{c.code, &variable, 0, nullptr};
    EXPECT_FALSE(Eval(c.source, &arg));
    ASSERT_EQ(call_errors_.size(), 1u);
    EXPECT_EQ(call_errors_[0].text, c.text);
    // One mismatch is seen twice, once as the error of the call and once by the context's error
    // callback.
    EXPECT_EQ(context_errors_.size(), 1u);
    EXPECT_EQ(variable, 77);
  }
}

namespace {

// The variable of an integer code read back at the code's width and signedness.
int64_t ReadBack(int32_t code, const void* variable) {
  switch (code) {
    case kV8Int8: return *static_cast<const int8_t*>(variable);
    case kV8Uint8: return *static_cast<const uint8_t*>(variable);
    case kV8Int16: return *static_cast<const int16_t*>(variable);
    case kV8Uint16: return *static_cast<const uint16_t*>(variable);
    case kV8Int32: return *static_cast<const int32_t*>(variable);
    case kV8Uint32: return *static_cast<const uint32_t*>(variable);
    default: return *static_cast<const int64_t*>(variable);
  }
}

}  // namespace

TEST_F(ValueConversionTest, IntegerCodesFollowTheirWidth) {
  struct Case {
    const char16_t* source;
    int32_t code;
    int64_t expected;
  };
  // Values out of range keep their low bits: 300 - 256 gives 44 for Uint8, 200 - 256 gives -56 for
  // Int8, and 70000 - 65536 gives 4464 for Int16. A fraction is cut towards zero, so 2.9 gives 2.
  // BigInts wrap at 64 bits, so 2n**64n + 7n leaves 7, and -1n as Uint64 has all bits set, which
  // ReadBack returns as -1.
  const Case cases[] = {
      {u"300", kV8Uint8, 44},
      {u"200", kV8Int8, -56},
      {u"70000", kV8Int16, 70000 - 65536},
      {u"-1", kV8Uint16, 65535},
      {u"-1", kV8Uint32, 4294967295LL},
      {u"2.9", kV8Int32, 2},
      {u"2**32 + 5", kV8Int32, 5},
      // Int64 and Uint64 take a number through the 64-bit conversion.
      {u"3000000000", kV8Int64, 3000000000LL},
      {u"-3000000000", kV8Int64, -3000000000LL},
      {u"2**53", kV8Int64, 9007199254740992LL},
      {u"3000000000", kV8Uint64, 3000000000LL},
      {u"-5n", kV8Int64, -5},
      {u"2n**64n + 7n", kV8Int64, 7},
      {u"-1n", kV8Uint64, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.source));
    int64_t variable = 0;
    TArg arg{c.code, &variable, 0, nullptr};
    ASSERT_TRUE(Eval(c.source, &arg));
    EXPECT_EQ(ReadBack(c.code, &variable), c.expected);
  }
}

// Date.UTC counts months from 0, so the arguments mean 2 January 2020, 03:04:05.678. The same time
// can be asked for as an integer or as a double.
TEST_F(ValueConversionTest, DatesArriveAsTheirMillisecondTime) {
  int64_t ms = 0;
  TArg date{kV8Date, &ms, 0, nullptr};
  ASSERT_TRUE(Eval(u"new Date(Date.UTC(2020, 0, 2, 3, 4, 5, 678))", &date));
  EXPECT_EQ(ms, 1577934245678LL);
  double d = 0;
  TArg as_double{kV8Double, &d, 0, nullptr};
  ASSERT_TRUE(Eval(u"new Date(1234)", &as_double));
  EXPECT_EQ(d, 1234.0);
}

// Both count as a successful conversion, so a caller can't tell them from a delivered value by the
// return value alone. A variant record shows it in its type, where null too is reported as
// kV8Undefined.
TEST_F(ValueConversionTest, NullOrUndefinedLeavesTheVariableAlone) {
  int32_t variable = 9;
  TArg variant{kV8Variant, &variable, 0, nullptr};
  ASSERT_TRUE(Eval(u"null", &variant));
  EXPECT_EQ(variant._v8VType, kV8Undefined);
  EXPECT_EQ(variable, 9);
  TArg int32{kV8Int32, &variable, 0, nullptr};
  ASSERT_TRUE(Eval(u"undefined", &int32));
  EXPECT_EQ(variable, 9);
}

TEST_F(ValueConversionTest, TextsArriveAsUtf16OrUtf8Copies) {
  const char16_t* text16 = nullptr;
  TArg utf16{kV8String2, &text16, 0, nullptr};
  ASSERT_TRUE(Eval(u"'h\u00e9llo \u20ac'", &utf16));
  ASSERT_NE(text16, nullptr);
  EXPECT_EQ(std::u16string(text16), u"h\u00e9llo \u20ac");
  // The size counts UTF-16 units without the terminator: seven characters, each one unit.
  EXPECT_EQ(utf16._v8VSize, 7);
  v8_value_clear(&utf16);

  const char* text8 = nullptr;
  TArg utf8{kV8Utf8String, &text8, 0, nullptr};
  ASSERT_TRUE(Eval(u"'h\u00e9llo \u20ac'", &utf8));
  ASSERT_NE(text8, nullptr);
  EXPECT_STREQ(text8, "h\xC3\xA9llo \xE2\x82\xAC");
  // The size counts bytes here: five ASCII characters, two bytes for U+00E9 and three for U+20AC
  // make 10.
  EXPECT_EQ(utf8._v8VSize, 10);
  v8_value_clear(&utf8);

  // A lone surrogate becomes U+FFFD in UTF-8.
  TArg lone{kV8Utf8String, &text8, 0, nullptr};
  // The doubled backslash leaves the escape to the script parser, so the lone surrogate first
  // comes into being inside the engine.
  ASSERT_TRUE(Eval(u"'a\\ud800b'", &lone));
  // The literal is split because a hex escape takes every hex digit that follows, and the b would
  // become part of it.
  EXPECT_STREQ(text8, "a\xEF\xBF\xBD" "b");
  v8_value_clear(&lone);
}

TEST_F(ValueConversionTest, StringCodeSpecialCases) {
  // A function gives its name.
  const char16_t* text = nullptr;
  TArg fn{kV8String, &text, 0, nullptr};
  ASSERT_TRUE(Eval(u"(function namedThing() {})", &fn));
  EXPECT_EQ(std::u16string(text), u"namedThing");
  v8_value_clear(&fn);
  // Without a variable only the length comes back.
  TArg length_only{kV8String2, nullptr, 0, nullptr};
  ASSERT_TRUE(Eval(u"'abcd'", &length_only));
  EXPECT_EQ(length_only._v8VSize, 4);
  EXPECT_EQ(length_only._v8Data, nullptr);
  // A symbol has no string conversion: a null text of length 0.
  text = u"untouched";
  // The size starts at 5 and the text at a non-null pointer, so the null and the 0 expected below
  // must have been written by the conversion.
  TArg symbol{kV8String2, &text, 5, nullptr};
  ASSERT_TRUE(Eval(u"Symbol('s')", &symbol));
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(symbol._v8VSize, 0);
}

TEST_F(ValueConversionTest, BuffersAndTypedArraysPointIntoTheEngine) {
  void* data = nullptr;
  TArg typed{kV8TypedArray + kV8Double, &data, 0, nullptr};
  ASSERT_TRUE(Eval(u"new Float64Array([1.5, 2.5, 3.5])", &typed));
  ASSERT_NE(data, nullptr);
  // For a typed array the size is the number of elements, 3, not the 24 bytes they occupy.
  EXPECT_EQ(typed._v8VSize, 3);
  EXPECT_EQ(static_cast<double*>(data)[2], 3.5);
  v8_value_clear(&typed);

  TArg view{kV8ArrayBufferView, &data, 0, nullptr};
  // The pointer must include the view's offset: subarray(1, 3) covers the elements 8 and 7, so the
  // first byte read is 8 and the size is 2.
  ASSERT_TRUE(Eval(u"new Uint8Array([9, 8, 7, 6]).subarray(1, 3)", &view));
  EXPECT_EQ(view._v8VSize, 2);
  EXPECT_EQ(static_cast<uint8_t*>(data)[0], 8);
  v8_value_clear(&view);

  TArg buffer{kV8ArrayBuffer, &data, 0, nullptr};
  ASSERT_TRUE(Eval(u"new Uint16Array([1, 2, 3]).buffer", &buffer));
  // A plain buffer has no element type, so its size is in bytes: three 16-bit elements make 6.
  EXPECT_EQ(buffer._v8VSize, 6);
  v8_value_clear(&buffer);

  TArg variant{kV8Variant, &data, 0, nullptr};
  ASSERT_TRUE(Eval(u"new BigInt64Array(2)", &variant));
  EXPECT_EQ(variant._v8VType, kV8TypedArray + kV8Int64);
  v8_value_clear(&variant);
}

// A Uint8ClampedArray is none of the listed typed-array kinds: it classifies as an
// array-buffer view, and is still taken where bytes of a Uint8Array are asked for.
TEST_F(ValueConversionTest, Uint8ClampedArrayIsAnArrayBufferView) {
  void* data = nullptr;
  TArg variant{kV8Variant, &data, 0, nullptr};
  ASSERT_TRUE(Eval(u"new Uint8ClampedArray([1, 300, 3])", &variant));
  EXPECT_EQ(variant._v8VType, kV8ArrayBufferView);
  EXPECT_EQ(variant._v8VSize, 3);
  ASSERT_NE(data, nullptr);
  // Clamping turns 300 into 255, whereas a plain Uint8Array would have wrapped it to 44.
  EXPECT_EQ(static_cast<uint8_t*>(data)[1], 255);
  v8_value_clear(&variant);

  TArg bytes{kV8TypedArray + kV8Uint8, &data, 0, nullptr};
  ASSERT_TRUE(Eval(u"new Uint8ClampedArray([4, 5])", &bytes));
  EXPECT_EQ(bytes._v8VSize, 2);
  EXPECT_EQ(static_cast<uint8_t*>(data)[1], 5);
  v8_value_clear(&bytes);
  EXPECT_TRUE(call_errors_.empty());
}

// Where a value fits several kinds, the narrower code is expected: a class is also a function and
// a Date also an object, yet each has its own code. Numbers go by range: 4000000000 is too large
// for Int32 but fits Uint32, and 1.25 is left to Double.
TEST_F(ValueConversionTest, ClassificationOfVariantRecords) {
  struct Case {
    const char16_t* source;
    int32_t code;
  };
  const Case cases[] = {
      {u"true", kV8Boolean},
      {u"new Date(0)", kV8Date},     {u"-7", kV8Int32},
      {u"4000000000", kV8Uint32},    {u"10n", kV8Int64},
      {u"1.25", kV8Double},          {u"'s'", kV8String2},
      {u"new ArrayBuffer(2)", kV8ArrayBuffer},
      {u"new DataView(new ArrayBuffer(2))", kV8ArrayBufferView},
      {u"new Float32Array(1)", kV8TypedArray + kV8Float},
      {u"new Uint8Array(1)", kV8TypedArray + kV8Uint8},
      {u"[1, 2]", kV8Array},         {u"Promise.resolve(1)", kV8Promise},
      {u"(class A {})", kV8ClassConstructor},
      {u"(() => 1)", kV8Function},   {u"({a: 1})", kV8PlainObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.source));
    uint64_t variable[2] = {0, 0};
    TArg arg{kV8Variant, c.code == kV8Promise ? nullptr : variable, 0, nullptr};
    if (c.code == kV8Promise) {
      // A promise in a variant record of a script evaluation is awaited: ask for it as 305.
      arg._v8VType = kV8Promise;
      arg._v8VPtr = variable;
    }
    ASSERT_TRUE(Eval(c.source, &arg));
    // The promise record was given its code by the test itself, so its type is not compared.
    if (c.code != kV8Promise) {
      EXPECT_EQ(arg._v8VType, c.code);
    }
    v8_value_clear(&arg);
  }
}

TEST_F(ValueConversionTest, ObjectsArriveInNewCellsThatArraysReportTheLengthOf) {
  void* cell = nullptr;
  TArg array{kV8Array, &cell, 0, nullptr};
  ASSERT_TRUE(Eval(u"[1, 2, 3]", &array));
  EXPECT_NE(cell, nullptr);
  // The new cell is handed over twice, through the variable and in the record's own data field.
  EXPECT_EQ(array._v8Data, cell);
  EXPECT_EQ(array._v8VSize, 3);
  v8_value_clear(&array);

  // A plain object has no wrapper: code 301 delivers no host pointer.
  void* host = reinterpret_cast<void*>(1);
  // The host pointer starts as a non-null marker that is never dereferenced, so the null below
  // shows that the conversion wrote it.
  TArg wrapped{kV8Object, &host, 0, nullptr};
  ASSERT_TRUE(Eval(u"({})", &wrapped));
  EXPECT_EQ(host, nullptr);
}

// Values into the engine: global constants of a template reach every context made from it.
TEST(ValueIntoEngineTest, GlobalConstantsKeepTheirValues) {
  V8Isolate isolate = EngineProcess::isolate;
  V8ObjectTemplate global = v8_object_template_new(isolate, 0);
  uint8_t yes = 1;
  int8_t small = -5;
  uint32_t big = 4000000000u;
  int64_t wide = -9000000000LL;
  uint64_t uwide = 18446744073709551615ULL;
  float half = 1.5f;
  const char16_t* text = u"t\u00e9xt";
  const char* text8 = "utf8 \xE2\x82\xAC";
  struct Case {
    const char16_t* name;
    TArg arg;
    const char* expected;
  };
  // The expected texts have the form type:value. The 64-bit codes become BigInts, which keeps
  // 18446744073709551615 exact where a Number would round it; the narrower integers and the float
  // become Numbers.
  Case cases[] = {
      {u"cBool", {kV8Boolean, &yes, 0, nullptr}, "boolean:true"},
      {u"cInt8", {kV8Int8, &small, 0, nullptr}, "number:-5"},
      {u"cUint32", {kV8Uint32, &big, 0, nullptr}, "number:4000000000"},
      {u"cInt64", {kV8Int64, &wide, 0, nullptr}, "bigint:-9000000000"},
      {u"cUint64", {kV8Uint64, &uwide, 0, nullptr}, "bigint:18446744073709551615"},
      {u"cFloat", {kV8Float, &half, 0, nullptr}, "number:1.5"},
      {u"cText", {kV8String, &text, 0, nullptr}, "string:t\xC3\xA9xt"},
      {u"cText8", {kV8Utf8String2, &text8, 0, nullptr}, "string:utf8 \xE2\x82\xAC"},
  };
  // typeof lets the probe name a global that does not exist without a ReferenceError, so the
  // script succeeds and yields "undefined".
  const char16_t* date_probe = u"String(typeof cDate)";
  for (Case& c : cases) v8_global_add_constant(isolate, global, c.name, &c.arg);
  // A Date needs a context, so it cannot be a template constant: it is not added.
  int64_t ms = 0;
  TArg date{kV8Date, &ms, 0, nullptr};
  v8_global_add_constant(isolate, global, u"cDate", &date);
  V8Context context = v8_context_new(isolate, 2, global, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  for (Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // For cInt8 this builds typeof cInt8 + ':' + String(cInt8), which evaluates to number:-5.
    std::u16string source = std::u16string(u"typeof ") + c.name + u" + ':' + String(" + c.name + u")";
    const char* out = nullptr;
    TArg result{kV8Utf8String, &out, 0, nullptr};
    TCallContext call{};
    std::memset(&call, 0, sizeof call);
    VELMORAN_V8_RECORD_SET(&call, _isolate, isolate);
    VELMORAN_V8_RECORD_SET(&call, _context, context);
    ASSERT_EQ(v8_eval_script(&call, u"constants.js", source.c_str(), &result), 1);
    EXPECT_STREQ(out, c.expected);
    v8_value_clear(&result);
  }
  {
    const char* out = nullptr;
    TArg result{kV8Utf8String, &out, 0, nullptr};
    TCallContext call{};
    std::memset(&call, 0, sizeof call);
    VELMORAN_V8_RECORD_SET(&call, _isolate, isolate);
    VELMORAN_V8_RECORD_SET(&call, _context, context);
    ASSERT_EQ(v8_eval_script(&call, u"constants.js", date_probe, &result), 1);
    EXPECT_STREQ(out, "undefined");
    v8_value_clear(&result);
  }
  v8_context_free(isolate, context);
  v8_object_template_free(global);
}

// There is nothing to compare: the test passes if each call returns. The last one covers a record
// that exists but has neither a variable nor data.
TEST(ValueClearTest, NullsAreIgnored) {
  v8_class_template_free(nullptr);
  v8_object_template_free(nullptr);
  v8_error_clear(nullptr);
  v8_value_clear(nullptr);
  v8_error_data_clear(nullptr);
  TArg empty{kV8String, nullptr, 0, nullptr};
  v8_value_clear(&empty);
}
