/*
 * Drives the bridge's exported object, array, function, constructor and promise calls from the
 * host side and checks what comes back. Host values travel in TArg records that pair a type code
 * with the address of a host variable, so the tests read a result from the variable, not from the
 * return value. Failures take two routes: a type mismatch on a read is returned as a text, while
 * script exceptions and failed calls land in the call context's _error and in call_errors_.
 * Objects come either from v8_object_new and its siblings or from evaluated script expressions.
 */
#include <cstring>
#include <memory>

#include "engine_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

// Adds CellOf() to the context fixture, so that a test can get a handle to the value of a script
// expression in one line.
class ObjectApiTest : public ContextTest {
 protected:
  // A cell with the value of a script expression.
  template <class Handle = V8Object>
  Handle CellOf(const std::u16string& expression, int32_t code = kV8PlainObject) {
    // The type code has to suit the expression: functions are fetched with kV8Function and classes
    // with kV8ClassConstructor, the latter with Handle set to V8ClassConstructor.
    Handle cell = nullptr;
    TArg arg{code, &cell, 0, nullptr};
    EXPECT_TRUE(Eval(expression, &arg)) << Narrow(expression);
    held_.push_back(arg);
    return cell;
  }
  void TearDown() override {
    for (TArg& a : held_) v8_value_clear(&a);
    ContextTest::TearDown();
  }
  std::vector<TArg> held_;
};

TEST_F(ObjectApiTest, PlainObjectPropertiesRoundTrip) {
  V8Object obj = v8_object_new(isolate_, context_, nullptr, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(obj, nullptr);
  TCallContext call = MakeCall();
  int32_t in = 41;
  TArg set{kV8Int32, &in, 0, nullptr};
  v8_object_set(&call, obj, u"answer", &set);
  int32_t out = 0;
  TArg get{kV8Int32, &out, 0, nullptr};
  EXPECT_EQ(v8_object_get(&call, obj, u"answer", &get), nullptr);
  EXPECT_EQ(out, 41);
  EXPECT_EQ(v8_object_get_type(isolate_, context_, obj, u"answer"), kV8Int32);
  EXPECT_EQ(v8_object_get_type(isolate_, context_, obj, u"missing"), kV8Undefined);
  // A null object gives the same answer as a missing property, so a caller cannot tell the two
  // apart by the type code.
  EXPECT_EQ(v8_object_get_type(isolate_, context_, nullptr, u"answer"), kV8Undefined);
  // A mismatch comes back as a text, not as a report.
  const char16_t* text = nullptr;
  // The property holds the Int32 41 and a Date is asked for. The conversion fails and the returned
  // text becomes the caller's to release with v8_error_clear.
  TArg wrong{kV8Date, &text, 0, nullptr};
  char16_t* error = v8_object_get(&call, obj, u"answer", &wrong);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::u16string(error), u"Expected js type is Date. Actual type is Int32");
  v8_error_clear(error);
  EXPECT_TRUE(call_errors_.empty());
  // No object: the record is cleared.
  out = 9;
  // The variable was set to 9 beforehand, so the 0 found afterwards can only come from this call.
  // A null return therefore does not prove that a value was read.
  EXPECT_EQ(v8_object_get(&call, nullptr, u"answer", &get), nullptr);
  EXPECT_EQ(out, 0);
  // Despite its name, this call also releases the cells of objects, arrays, promises and resolvers
  // throughout these tests.
  v8_class_template_free(obj);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}

TEST_F(ObjectApiTest, ThrowingGetterAndSetterAreReported) {
  V8Object obj = CellOf(u"({ get bad() { throw new Error('no read'); }, set bad(v) { throw new Error('no write'); } })");
  TCallContext call = MakeCall();
  int32_t out = 3;
  TArg get{kV8Int32, &out, 0, nullptr};
  // The getter throws, yet the return value is null: only a failed conversion is returned as a
  // text, and an exception goes through the call context. The result variable still drops from 3
  // to 0.
  EXPECT_EQ(v8_object_get(&call, obj, u"bad", &get), nullptr);
  EXPECT_EQ(out, 0);
  // The same call record serves the setter next, so the first error text is released before a
  // second one can take its place in _error.
  FreeCallError(&call);
  int32_t in = 1;
  TArg set{kV8Int32, &in, 0, nullptr};
  v8_object_set(&call, obj, u"bad", &set);
  // v8_object_set has no result to test, which leaves this log as the evidence that its failure
  // was noticed. The entries stand in call order, read before write.
  ASSERT_EQ(call_errors_.size(), 2u);
  EXPECT_EQ(call_errors_[0].text, u"Uncaught Error: no read");
  EXPECT_EQ(call_errors_[1].text, u"Uncaught Error: no write");
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}

TEST_F(ObjectApiTest, MemberCallFailuresReportTheirTexts) {
  V8Object plain = CellOf(u"({ n: 1, get broken() { throw new Error('x'); } })");
  struct Case {
    V8Object object;
    const char16_t* member;
    const char16_t* text;
  };
  // One row for each way a member lookup can fail: no object, no such member, a member that is not
  // callable, and a getter that throws. In the last row the getter's own text 'x' is replaced by
  // the "does not exist" message.
  const Case cases[] = {
      {nullptr, u"run", u"Cannot invoke member run on undefined."},
      {plain, u"missing", u"Member Object.missing is not a function."},
      {plain, u"n", u"Member Object.n is not a function."},
      {plain, u"broken", u"Member Object.broken does not exist."},
  };
  for (const Case& c : cases) {
    // The log gathers entries across calls, so it is emptied for each row to let the size check
    // mean exactly one report per failure.
    call_errors_.clear();
    TCallContext call = MakeCall();
    int32_t out = 5;
    TArg result{kV8Int32, &out, 0, nullptr};
    EXPECT_EQ(v8_object_function_call(&call, c.object, c.member, &result, 0, nullptr), 0) << Narrow(c.member);
    ASSERT_EQ(call_errors_.size(), 1u) << Narrow(c.member);
    EXPECT_EQ(call_errors_[0].text, c.text);
    // The text must reach the host twice, through the error callback's log and in the record's
    // _error, and the copy in the record is the one released below.
    EXPECT_EQ(std::u16string(VELMORAN_V8_RECORD_GET(&call, _error)), c.text);
    EXPECT_EQ(out, 0);  // cleared
    v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
  }
}

TEST_F(ObjectApiTest, MemberCallPassesArgumentsAndReturnsAPromiseUnawaited) {
  V8Object obj = CellOf(u"({ base: 10, add(a, b) { return this.base + a + b; },"
                     u"  later() { return new Promise(r => setTimeout(() => r(1), 1)); } })");
  TCallContext call = MakeCall();
  int32_t a = 1, b = 2, sum = 0;
  TArg arg_a{kV8Int32, &a, 0, nullptr}, arg_b{kV8Int32, &b, 0, nullptr};
  TArg* args[] = {&arg_a, &arg_b};
  TArg result{kV8Int32, &sum, 0, nullptr};
  ASSERT_EQ(v8_object_function_call(&call, obj, u"add", &result, 2, args), 1);
  // 10 + 1 + 2 = 13 holds only if the object itself was passed as `this`; without it, this.base
  // would not be 10.
  EXPECT_EQ(sum, 13);
  void* promise = nullptr;
  // With the variant code the bridge chooses the type and writes it to _v8VType. The promise comes
  // back as it is, whereas the kV8Double call in FunctionCalls waits for the value.
  TArg variant{kV8Variant, &promise, 0, nullptr};
  ASSERT_EQ(v8_object_function_call(&call, obj, u"later", &variant, 0, nullptr), 1);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(&variant, _v8VType), kV8Promise);
  EXPECT_NE(promise, nullptr);
  v8_value_clear(&variant);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}

TEST_F(ObjectApiTest, FunctionCalls) {
  // This is a sloppy-mode function, where the language turns an undefined `this` into the global
  // object. The test thus shows what a script sees, not which receiver the bridge passed.
  V8Object self_is_global = CellOf(u"(function () { return this === globalThis; })", kV8Function);
  V8Object later = CellOf(u"(() => new Promise(r => setTimeout(() => r(2.5), 1)))", kV8Function);
  TCallContext call = MakeCall();
  uint8_t flag = 0;
  TArg boolean{kV8Boolean, &flag, 0, nullptr};
  ASSERT_EQ(v8_function_call(&call, nullptr, self_is_global, &boolean, 0, nullptr), 1);
  EXPECT_EQ(flag, 1);
  double d = 0;
  TArg number{kV8Double, &d, 0, nullptr};
  ASSERT_EQ(v8_function_call(&call, nullptr, later, &number, 0, nullptr), 1);
  EXPECT_EQ(d, 2.5);  // the promise was awaited while pumping
  // A null function runs no script: the call returns 0 and leaves one report.
  EXPECT_EQ(v8_function_call(&call, nullptr, nullptr, &number, 0, nullptr), 0);
  ASSERT_EQ(call_errors_.size(), 1u);
  EXPECT_EQ(call_errors_[0].text, u"Called non-existent function");
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}

TEST_F(ObjectApiTest, ConstructorCalls) {
  auto good = CellOf<V8ClassConstructor>(u"(class P { constructor(x) { this.x = x; } })", kV8ClassConstructor);
  auto bad = CellOf<V8ClassConstructor>(u"(class Q { constructor() { throw new RangeError('nope'); } })",
                                        kV8ClassConstructor);
  TCallContext call = MakeCall();
  int32_t seven = 7;
  TArg arg{kV8Int32, &seven, 0, nullptr};
  TArg* args[] = {&arg};
  V8Object made = nullptr;
  TArg result{kV8PlainObject, &made, 0, nullptr};
  // The 7 goes in as the constructor's argument and is read back through the property x, which
  // shows that the argument arrived and that the new instance was returned.
  ASSERT_EQ(v8_constructor_call(&call, good, &result, 1, args), 1);
  int32_t x = 0;
  TArg get{kV8Int32, &x, 0, nullptr};
  EXPECT_EQ(v8_object_get(&call, made, u"x", &get), nullptr);
  EXPECT_EQ(x, 7);
  // The record is used again for the two failing calls, so the handle to the first instance is
  // released before that.
  v8_value_clear(&result);
  EXPECT_EQ(v8_constructor_call(&call, bad, &result, 0, nullptr), 0);
  FreeCallError(&call);
  EXPECT_EQ(v8_constructor_call(&call, nullptr, &result, 0, nullptr), 0);
  ASSERT_EQ(call_errors_.size(), 2u);
  EXPECT_EQ(call_errors_[0].text, u"Uncaught RangeError: nope");
  EXPECT_EQ(call_errors_[1].text, u"Called non-existent function");
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}

TEST_F(ObjectApiTest, Arrays) {
  V8Object array = v8_array_new(isolate_, context_, 3);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(v8_array_length(isolate_, nullptr, array), 3u);
  const char16_t* text = u"two";
  TArg set{kV8String, &text, 0, nullptr};
  // Index 2 is the last of the three slots. The text is stored from UTF-16 and read back as UTF-8,
  // so the read converts it, and v8_value_clear then releases the result.
  v8_array_set(isolate_, context_, array, 2, &set);
  const char* got = nullptr;
  TArg get{kV8Utf8String, &got, 0, nullptr};
  EXPECT_EQ(v8_array_get(isolate_, context_, array, 2, &get), nullptr);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "two");
  v8_value_clear(&get);
  // Writing past the end grows the array as in script: index 4 makes the length 5 and leaves index
  // 3 as a hole.
  v8_array_set(isolate_, context_, array, 4, &set);
  EXPECT_EQ(v8_array_length(isolate_, nullptr, array), 5u);
  EXPECT_EQ(v8_array_length(isolate_, nullptr, nullptr), 0u);
  v8_class_template_free(array);
}

// An array longer than the engine can allocate at once is made with its length, not ended
// with the process.
TEST_F(ObjectApiTest, ArrayOfTheLargestLengthIsMade) {
  // The length is 2,147,483,647, so the last index is 0x7ffffffe. Setting and reading that one
  // element shows that the array is usable and not merely reports its length.
  V8Object array = v8_array_new(isolate_, context_, 0x7fffffff);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(v8_array_length(isolate_, nullptr, array), 0x7fffffffu);
  int32_t seven = 7;
  TArg set{kV8Int32, &seven, 0, nullptr};
  v8_array_set(isolate_, context_, array, 0x7ffffffe, &set);
  int32_t got = 0;
  TArg get{kV8Int32, &got, 0, nullptr};
  EXPECT_EQ(v8_array_get(isolate_, context_, array, 0x7ffffffe, &get), nullptr);
  EXPECT_EQ(got, 7);
  v8_class_template_free(array);
}

TEST_F(ObjectApiTest, ArrayWithoutAContextIsAnEmptyCell) {
  // The requested length 3 is lost, but the returned handle is not null and still has to be freed.
  V8Object array = v8_array_new(isolate_, nullptr, 3);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(v8_array_length(isolate_, nullptr, array), 0u);
  v8_class_template_free(array);
}

// Texts longer than the engine's maximum string length are reported through the call
// context; nothing is set and the process goes on.
TEST_F(ObjectApiTest, TextsLongerThanTheEngineHoldsAreReported) {
  // That is 536,870,912 units: 1 GiB for the wide text and half of that for the narrow one, so the
  // test needs a good deal of memory.
  const size_t length = size_t{1} << 29;  // beyond the engine's maximum string length
  // Filled byte by byte: every unit of the wide text is U+7878.
  std::unique_ptr<char16_t[]> wide_units(new char16_t[length + 1]);
  std::memset(wide_units.get(), 0x78, length * sizeof(char16_t));
  wide_units[length] = 0;
  std::string narrow(length, 'x');
  const char16_t* wide_text = wide_units.get();
  const char* narrow_text = narrow.c_str();
  const char16_t* short_text = u"fits";
  struct Case {
    const char* what;
    const char16_t* name;
    TArg arg;
  };
  // The records hold the addresses of the three text pointers above, so those variables and their
  // buffers must outlive the loop.
  const Case cases[] = {
      {"UTF-16 value", u"big", TArg{kV8String, &wide_text, 0, nullptr}},
      {"UTF-8 value", u"big", TArg{kV8Utf8String, &narrow_text, 0, nullptr}},
      {"name", wide_text, TArg{kV8String, &short_text, 0, nullptr}},
  };
  V8Object global = v8_global_object(isolate_, context_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    call_errors_.clear();
    TCallContext call = MakeCall();
    TArg arg = c.arg;
    v8_object_set(&call, global, c.name, &arg);
    ASSERT_EQ(call_errors_.size(), 1u);
    EXPECT_EQ(call_errors_[0].text, u"The text is longer than the engine's maximum string length");
    FreeCallError(&call);
    // For the two value rows this proves that no property was made. In the name row the property
    // would not be called "big", and the check shows only that scripts still run.
    EXPECT_EQ(EvalText(u"typeof big"), "undefined");
  }
  // A source text beyond the limit is not evaluated either.
  call_errors_.clear();
  TCallContext call = MakeCall();
  EXPECT_EQ(v8_eval_script(&call, u"big.js", wide_text, nullptr), 0);
  FreeCallError(&call);
  ASSERT_EQ(call_errors_.size(), 1u);
  EXPECT_EQ(call_errors_[0].text, u"The text is longer than the engine's maximum string length");
  v8_class_template_free(global);
}

TEST_F(ObjectApiTest, PromiseFromTheHostSettlesAfterThePump) {
  V8PromiseResolver resolver = v8_promise_resolver_new(isolate_, context_);
  ASSERT_NE(resolver, nullptr);
  void* promise = v8_promise_resolver_get(isolate_, context_, resolver);
  V8Object global = v8_global_object(isolate_, context_);
  TCallContext call = MakeCall();
  TArg arg{kV8Promise, &promise, 0, nullptr};
  v8_object_set(&call, global, u"hostPromise", &arg);
  // The handler is attached while the promise is pending, so "done" can reach `seen` only through
  // the later resolve.
  EvalText(u"globalThis.seen = 'pending'; hostPromise.then(v => { seen = v; }); 'ok'");
  const char16_t* text = u"done";
  TArg value{kV8String, &text, 0, nullptr};
  // The final 1 gives up the resolver, and the test does not free it afterwards. The reject
  // further down passes 0 and keeps it.
  v8_promise_resolve(isolate_, context_, resolver, &value, 1);
  EXPECT_EQ(EvalText(u"seen"), "done");

  resolver = v8_promise_resolver_new(isolate_, context_);
  void* second = v8_promise_resolver_get(isolate_, context_, resolver);
  TArg arg2{kV8Promise, &second, 0, nullptr};
  v8_object_set(&call, global, u"hostPromise2", &arg2);
  EvalText(u"hostPromise2.catch(e => { seen = e instanceof Error ? e.message : 'other'; }); 'ok'");
  // The host passes a plain text, and the script's handler receives an Error with that text as its
  // message; anything else would leave 'other' in `seen`.
  v8_promise_reject(isolate_, context_, resolver, u"broken", 0);
  EXPECT_EQ(EvalText(u"seen"), "broken");
  v8_class_template_free(resolver);  // not freed by the reject: the host frees it
  v8_class_template_free(second);
  v8_class_template_free(promise);
  v8_class_template_free(global);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}

TEST_F(ObjectApiTest, SealAndUnwrap) {
  V8Object obj = CellOf(u"({ a: 1 })");
  v8_object_seal(isolate_, context_, obj);
  V8Object global = v8_global_object(isolate_, context_);
  TCallContext call = MakeCall();
  TArg arg{kV8PlainObject, &obj, 0, nullptr};
  // The object is published as a global so that the script's own Object.isSealed can judge the
  // result of the host call.
  v8_object_set(&call, global, u"sealed", &arg);
  EXPECT_EQ(EvalText(u"String(Object.isSealed(sealed))"), "true");
  EXPECT_EQ(v8_object_unwrap(isolate_, obj), nullptr);  // a plain object wraps nothing
  v8_class_template_free(global);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}

TEST_F(ObjectApiTest, WrappedHostPointerIsNotReadFromForeignInternalFields) {
  // Objects of the runtime's own with internal fields never pass for wrapped native objects.
  void* foreign = nullptr;
  TArg arg{kV8Object, &foreign, 0, nullptr};
  // The evaluation succeeds and the pointer stays null: an object that is not the host's is no
  // error here, so callers must check the pointer.
  ASSERT_TRUE(Eval(u"new (require('util').TextEncoder)()", &arg));
  EXPECT_EQ(foreign, nullptr);
  ASSERT_TRUE(Eval(u"require('zlib').createGzip()._handle", &arg));
  EXPECT_EQ(foreign, nullptr);
}
