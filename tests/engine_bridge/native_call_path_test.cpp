// The hot path of a native call: 32-bit integer and double arguments and results, the
// receiver's host object, and the context data a function callback is handed.

#include "native_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

TEST_F(NativeTest, Int32AndDoubleArgumentsAndResultsAtTheirEdges) {
  // Each value read into an Int32 record (code 6) and into a Double record (code 11), and that
  // record set as the result: the small integers take the short way, everything else the
  // general conversion, and both must agree with it.
  struct Case {
    const char16_t* value;
    const char* as_int32;
    const char* as_double;
  };
  const Case cases[] = {
      {u"0", "0", "0"},
      {u"-1", "-1", "-1"},
      {u"-(2**31)", "-2147483648", "-2147483648"},
      {u"2**31 - 1", "2147483647", "2147483647"},
      {u"2**31", "-2147483648", "2147483648"},
      {u"-(2**31) - 1", "2147483647", "-2147483649"},
      {u"2**32 + 7", "7", "4294967303"},
      {u"2**53", "0", "9007199254740992"},
      {u"1.5", "1", "1.5"},
      {u"-2.5", "-2", "-2.5"},
      {u"-0", "0", "-0"},
      {u"NaN", "0", "NaN"},
      {u"Infinity", "0", "Infinity"},
      {u"-Infinity", "0", "-Infinity"},
      {u"3n", "3", "3"},
      {u"'5'", "0", "0"},  // a mismatch leaves the variable as it was
      {u"undefined", "0", "0"},
      {u"null", "0", "0"},
  };
  for (const Case& c : cases) {
    std::u16string value(c.value);
    // String() shows minus zero as "0"; Object.is tells it apart.
    auto shown = [&](const char16_t* code) {
      std::u16string call = u"asCode(" + std::u16string(code) + u", " + value + u")";
      return Outcome(u"Object.is(" + call + u", -0) ? '-0' : " + call);
    };
    EXPECT_EQ(shown(u"6"), c.as_int32) << Narrow(value);
    EXPECT_EQ(shown(u"11"), c.as_double) << Narrow(value);
  }
  // Results of the two codes come back as numbers, whatever way they took.
  EXPECT_EQ(Outcome(u"typeof asCode(6, 2**31 - 1) + typeof asCode(11, 0.5)"), "numbernumber");
}

TEST_F(NativeTest, RecordsWithoutAVariableReadNothingAndGiveUndefined) {
  EXPECT_EQ(Outcome(u"noVariable(5)"), "undefined");
  EXPECT_EQ(Outcome(u"noVariable(2.5)"), "undefined");
}

TEST_F(NativeTest, MethodFindsItsHostObjectOnlyOnInstancesThatHaveOne) {
  // Host objects made by the host, with and without a host pointer.
  auto* host = new Thing;
  host->value = 40;
  V8Object hosted = v8_object_new(isolate_, context_, thing_, nullptr, host, ThingClass(), 2);
  V8Object hostless = v8_object_new(isolate_, context_, thing_, nullptr, nullptr, ThingClass(), 2);
  ASSERT_NE(hosted, nullptr);
  ASSERT_NE(hostless, nullptr);
  TCallContext call = MakeCall();
  V8Object global = v8_global_object(isolate_, context_);
  for (auto [name, object] : {std::pair{u"hosted", hosted}, std::pair{u"hostless", hostless}}) {
    void* cell = object;
    TArg arg{kV8Object, &cell, 0, nullptr};
    v8_object_set(&call, global, name, &arg);
  }
  struct Case {
    const char16_t* expression;
    const char* outcome;  // the start of the outcome
  };
  const Case cases[] = {
      {u"hosted.add(2)", "42"},
      {u"hostless.add(2)", "TypeError: Illegal invocation"},
      // Instances made from the template without new and without a host callback.
      {u"Base().kind()", "TypeError: Illegal invocation"},
      {u"new Base().kind()", "TypeError: Illegal invocation"},
      // Instances of script classes that extend a native class.
      {u"new (class extends Thing {})(2).add(1)", "3"},
      {u"new (class extends Thing {})(2).kind()", "base"},
      {u"new (class extends Base {})().kind()", "TypeError: Illegal invocation"},
      // Receivers of the wrong kind are refused before the dispatcher runs.
      {u"Thing.prototype.add.call(new List(), 1)", "TypeError: Illegal invocation"},
      {u"Thing.prototype.add.call({ value: 1 }, 1)", "TypeError: Illegal invocation"},
      {u"Thing.prototype.add.call(5, 1)", "TypeError: Illegal invocation"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Outcome(c.expression).rfind(c.outcome, 0), 0u) << Narrow(c.expression) << " gave "
                                                               << Outcome(c.expression);
  EXPECT_EQ(g_host.add_calls, 2);
  v8_class_template_free(global);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
  v8_object_make_weak(isolate_, nullptr, hosted, 1);
  v8_object_make_weak(isolate_, nullptr, hostless, 1);
}

TEST_F(NativeTest, FunctionCallbacksGetTheDataOfTheirContextWithOneOrSeveralContexts) {
  // Constructors, methods, static methods and global functions, first with this test's
  // context alone (earlier contexts collected), then beside a second one, then alone again.
  const char16_t* calls[] = {u"new Thing(1)", u"new Thing(1).add(1)", u"Thing.twice(1)", u"one(1)"};
  auto expect_all = [&](V8Context context, void* data) {
    for (const char16_t* call : calls) {
      g_host.last_context_data = nullptr;
      ASSERT_TRUE(EvalIn(isolate_, context, call)) << Narrow(call);
      EXPECT_EQ(g_host.last_context_data, data) << Narrow(call);
    }
  };
  StartClean();
  expect_all(context_, this);
  int other_data = 0;
  V8Context other = v8_context_new(isolate_, 2, global_, nullptr, &other_data);
  ASSERT_NE(other, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    expect_all(other, &other_data);
    expect_all(context_, this);
  }
  v8_context_free(isolate_, other);
  expect_all(context_, this);
  StartClean();
  expect_all(context_, this);
}
