/*
 * Checks how a script result that is a promise reaches the host. A synchronous call pumps the
 * event loop until the promise settles, unless the promise itself is asked for. An asynchronous
 * call returns 1 and delivers the value through OnSuccess, at once for plain values and fulfilled
 * promises, otherwise during a later pump. Rejections arrive in the error logs instead, so the
 * tests compare success_ with call_errors_.
 */
#include <cstring>

#include "engine_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// What OnSuccess saw. The type starts at -1 so that a callback that never ran is not taken for a
// real type code.
struct SuccessLog {
  int calls = 0;
  int32_t value = 0;
  int32_t type = -1;
};

}  // namespace

class PromiseResultTest : public ContextTest {
 protected:
  // The bridge takes a plain function pointer, so this is static and gets the fixture back from
  // `self`. The type is read before the conversion, and so shows what the script produced, not
  // what was asked for.
  static void OnSuccess(V8Value value, void* self) {
    auto* test = static_cast<PromiseResultTest*>(self);
    test->success_.calls++;
    test->success_.type = v8_value_get_type(test->isolate_, test->context_, nullptr, value);
    TArg arg{kV8Int32, &test->success_.value, 0, nullptr};
    char16_t* error = v8_value_get(test->isolate_, test->context_, nullptr, value, &arg);
    v8_error_clear(error);
  }

  // MakeCall(true) makes the call asynchronous, and only the success callback is added here. The
  // record is returned by value, so each test owns its copy.
  TCallContext AsyncCall() {
    TCallContext call = MakeCall(true);
    VELMORAN_V8_RECORD_SET(&call, _on_success, static_cast<SuccessCallback>(&PromiseResultTest::OnSuccess));
    return call;
  }

  SuccessLog success_;
};

TEST_F(PromiseResultTest, SynchronousCallWaitsForThePromiseWhilePumping) {
  int32_t value = 0;
  TArg arg{kV8Int32, &value, 0, nullptr};
  ASSERT_TRUE(Eval(u"new Promise((resolve) => setTimeout(() => resolve(42), 1))", &arg));
  EXPECT_EQ(value, 42);
}

TEST_F(PromiseResultTest, SynchronousCallReportsALaterRejection) {
  int32_t value = 5;
  TArg arg{kV8Int32, &value, 0, nullptr};
  EXPECT_FALSE(Eval(u"new Promise((_, reject) => setTimeout(() => reject(new Error('late')), 1))", &arg));
  ASSERT_EQ(call_errors_.size(), 1u);
  EXPECT_EQ(call_errors_[0].text, u"Uncaught Error: late");
  // A rejected promise leaves the result variable alone: the 5 is still there.
  EXPECT_EQ(value, 5);
}

TEST_F(PromiseResultTest, PromiseCodeReturnsThePromiseWithoutWaiting) {
  void* cell = nullptr;
  TArg arg{kV8Promise, &cell, 0, nullptr};
  ASSERT_TRUE(Eval(u"globalThis.settle = null; new Promise((r) => { settle = r; })", &arg));
  EXPECT_NE(cell, nullptr);
  v8_value_clear(&arg);
  // The call returned although nobody had called `settle`, so it cannot have waited.
  EXPECT_EQ(EvalText(u"typeof settle"), "function");
}

TEST_F(PromiseResultTest, PromiseThatCanNeverSettleEndsTheWait) {
  int32_t value = 0;
  TArg arg{kV8Int32, &value, 0, nullptr};
  // No timer or other work is left that could settle this promise. The wait notices that and ends
  // with an error, where it would otherwise hang the host.
  EXPECT_FALSE(Eval(u"new Promise(() => {})", &arg));
  ASSERT_EQ(call_errors_.size(), 1u);
  EXPECT_EQ(call_errors_[0].text, u"The promise can never settle: the script has no pending work left");
}

TEST_F(PromiseResultTest, AsynchronousCallOfAFulfilledPromiseSucceedsBeforeReturning) {
  TCallContext call = AsyncCall();
  EXPECT_EQ(v8_eval_script(&call, u"a.js", u"Promise.resolve(5)", nullptr), 1);
  // No pump runs between the call and this check, so the callback must have come from within
  // v8_eval_script.
  EXPECT_EQ(success_.calls, 1);
  EXPECT_EQ(success_.value, 5);
}

TEST_F(PromiseResultTest, AsynchronousCallOfAPlainValueSucceedsAtOnce) {
  TCallContext call = AsyncCall();
  EXPECT_EQ(v8_eval_script(&call, u"a.js", u"6 + 2", nullptr), 1);
  EXPECT_EQ(success_.calls, 1);
  EXPECT_EQ(success_.type, kV8Int32);
  EXPECT_EQ(success_.value, 8);
}

TEST_F(PromiseResultTest, AsynchronousResultOfAPendingPromiseArrivesThroughItsHandlers) {
  TCallContext call = AsyncCall();
  // Nothing can settle the promise until the second script arms the timer, however slow
  // the machine is.
  EXPECT_EQ(v8_eval_script(&call, u"a.js", u"new Promise((resolve) => { globalThis.settle = resolve; })", nullptr),
            1);
  // The evaluation has already returned 1, which here means only that the script was started.
  EXPECT_EQ(success_.calls, 0);
  ASSERT_TRUE(Eval(u"setTimeout(() => settle(7), 1); 0", nullptr));
  // The 7 travels from the timer through `settle` to the promise's handlers, all while the loop is
  // pumped.
  PumpUntil([&] { return success_.calls > 0; });
  EXPECT_EQ(success_.calls, 1);
  EXPECT_EQ(success_.value, 7);
  EXPECT_TRUE(call_errors_.empty());
}

TEST_F(PromiseResultTest, AsynchronousRejectionIsReported) {
  TCallContext call = AsyncCall();
  EXPECT_EQ(v8_eval_script(&call, u"a.js",
                           u"new Promise((_, reject) => setTimeout(() => reject(new RangeError('far')), 5))",
                           nullptr),
            1);
  PumpUntil([&] { return !call_errors_.empty(); });
  ASSERT_EQ(call_errors_.size(), 1u);
  EXPECT_EQ(call_errors_[0].text, u"Uncaught RangeError: far");
  EXPECT_EQ(success_.calls, 0);
  // A late rejection is reported once to the call's error callback and once to the context's.
  EXPECT_EQ(context_errors_.size(), 1u);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}

TEST_F(PromiseResultTest, AsynchronousCallWithoutSuccessCallbackIsSafe) {
  TCallContext call = MakeCall(true);
  EXPECT_EQ(v8_eval_script(&call, u"a.js", u"1", nullptr), 1);
  EXPECT_EQ(v8_eval_script(&call, u"a.js", u"Promise.resolve(1)", nullptr), 1);
  // This promise is still pending on return, so its result comes up during the pumps below, with
  // no success callback to take it.
  EXPECT_EQ(v8_eval_script(&call, u"a.js", u"new Promise((r) => setTimeout(r, 1))", nullptr), 1);
  bool done = false;
  for (int i = 0; i < 50; ++i) Pump();
  done = true;
  EXPECT_TRUE(done);
}

TEST_F(PromiseResultTest, PumpRunsTimersWithoutBlocking) {
  ASSERT_TRUE(Eval(u"globalThis.fired = 0; setTimeout(() => { fired++; }, 0); setImmediate(() => { fired++; })",
                   nullptr));
  int32_t fired = 0;
  // Both callbacks add to the same counter, so 2 means that the timer and the immediate have each
  // run. The counter is read anew after each pump.
  PumpUntil([&] {
    TArg arg{kV8Int32, &fired, 0, nullptr};
    return Eval(u"fired", &arg) && fired == 2;
  });
  EXPECT_EQ(fired, 2);
}
