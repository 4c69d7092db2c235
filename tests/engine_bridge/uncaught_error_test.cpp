#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

class UncaughtErrorTest : public ContextTest {
 protected:
  // The state Node.js leaves behind when it takes an error for the end of the process.
  std::string ExitState() { return EvalText(u"[process._exiting, process.exitCode, globalThis.exitSeen].join()"); }
};

// Errors of script work that runs after the evaluation has returned (timers, immediates,
// ticks, continuations, rejections nobody handles) reach the context's error callback; the
// host and the context keep running.
TEST_F(UncaughtErrorTest, ErrorsOfAsynchronousWorkReachTheContextsErrorCallback) {
  struct Case {
    const char16_t* source;
    const char16_t* text;
    const char16_t* source_url;  // where the error was made; nothing for a value thrown
    int32_t line;
  };
  const Case cases[] = {
      {u"setTimeout(() => { throw new Error('t'); }, 1)", u"Uncaught Error: t", u"test.js", 1},
      {u"setImmediate(() => { throw new Error('i'); })", u"Uncaught Error: i", u"test.js", 1},
      {u"process.nextTick(() => { throw new Error('n'); })", u"Uncaught Error: n", u"test.js", 1},
      {u"(async () => { await null; throw new Error('a'); })(); 0", u"Uncaught Error: a", u"test.js", 1},
      {u"setTimeout(async () => { await null; throw new Error('ta'); }, 1)", u"Uncaught Error: ta", u"test.js", 1},
      {u"Promise.reject(new RangeError('r')); 0", u"Uncaught RangeError: r", u"test.js", 1},
      {u"setTimeout(() => { throw 5; }, 1)", u"Uncaught 5", u"", -1},
  };
  ASSERT_EQ(EvalText(u"globalThis.exitSeen = false; process.on('exit', () => { exitSeen = true; }); 'ok'"), "ok");
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.source));
    context_errors_.clear();
    ASSERT_TRUE(Eval(c.source, nullptr));
    PumpUntil([&] { return !context_errors_.empty(); });
    ASSERT_EQ(context_errors_.size(), 1u);
    EXPECT_EQ(context_errors_[0].text, c.text);
    EXPECT_EQ(context_errors_[0].source_url, c.source_url);
    EXPECT_EQ(context_errors_[0].line, c.line);
    EXPECT_EQ(context_errors_[0].frames.empty(), c.line == -1);
    EXPECT_TRUE(call_errors_.empty());
    EXPECT_EQ(ExitState(), "false,,false");
  }
  // Timers keep firing afterwards.
  ASSERT_TRUE(Eval(u"globalThis.later = 0; setTimeout(() => { later = 1; }, 1)", nullptr));
  int32_t later = 0;
  PumpUntil([&] {
    TArg arg{kV8Int32, &later, 0, nullptr};
    return Eval(u"later", &arg) && later == 1;
  });
  EXPECT_EQ(later, 1);
}

// The script's own listeners still see such errors; one that throws itself is reported too,
// and one that removes every listener does not bring back Node.js's end of the process.
TEST_F(UncaughtErrorTest, ListenersOfTheScriptStillSeeTheErrors) {
  ASSERT_TRUE(Eval(u"globalThis.seen = [];"
                   u"process.on('uncaughtException', (e) => { seen.push(e.message); throw new Error('listener'); });"
                   u"setTimeout(() => { throw new Error('first'); }, 1)",
                   nullptr));
  PumpUntil([&] { return context_errors_.size() >= 2; });
  ASSERT_EQ(context_errors_.size(), 2u);
  EXPECT_EQ(context_errors_[0].text, u"Uncaught Error: first");
  EXPECT_EQ(context_errors_[1].text, u"Uncaught Error: listener");
  EXPECT_EQ(EvalText(u"seen.join()"), "first");

  ASSERT_TRUE(Eval(u"process.removeAllListeners('uncaughtException');"
                   u"setTimeout(() => { throw new Error('second'); }, 1)",
                   nullptr));
  PumpUntil([&] { return context_errors_.size() >= 3; });
  ASSERT_EQ(context_errors_.size(), 3u);
  EXPECT_EQ(context_errors_[2].text, u"Uncaught Error: second");
  EXPECT_EQ(EvalText(u"[process._exiting, process.exitCode].join()"), "false,");
  ASSERT_TRUE(Eval(u"setTimeout(() => { seen.push('later'); }, 1)", nullptr));
  PumpUntil([&] { return EvalText(u"seen.join()") == "first,later"; });
  EXPECT_EQ(EvalText(u"seen.join()"), "first,later");
}

TEST_F(UncaughtErrorTest, WaitForAPromiseEndsWhenAsynchronousWorkFails) {
  int32_t value = 7;
  TArg arg{kV8Int32, &value, 0, nullptr};
  EXPECT_TRUE(Eval(u"new Promise(() => { setTimeout(() => { throw new Error('w'); }, 1); })", &arg));
  EXPECT_EQ(value, 7);
  ASSERT_EQ(context_errors_.size(), 1u);
  EXPECT_EQ(context_errors_[0].text, u"Uncaught Error: w");
  EXPECT_TRUE(call_errors_.empty());
}

// A rejected result is the call's error: reported through the call, and not once more as a
// rejection nobody handled.
TEST_F(UncaughtErrorTest, RejectedResultOfACallIsReportedOnce) {
  int32_t value = 7;
  TArg arg{kV8Int32, &value, 0, nullptr};
  EXPECT_FALSE(Eval(u"(async () => { await null; throw new Error('own'); })()", &arg));
  EXPECT_FALSE(Eval(u"Promise.reject(new Error('at once'))", &arg));
  for (int i = 0; i < 20; ++i) Pump();
  ASSERT_EQ(call_errors_.size(), 2u);
  EXPECT_EQ(call_errors_[0].text, u"Uncaught Error: own");
  EXPECT_EQ(call_errors_[1].text, u"Uncaught Error: at once");
  EXPECT_EQ(context_errors_.size(), 2u);
}

// An error that a call reports leaves the Node.js environment as it was: no exit state, no
// exit listeners run, nothing printed, ticks keep running.
TEST_F(UncaughtErrorTest, ReportedErrorLeavesTheEnvironmentRunning) {
  ASSERT_EQ(EvalText(u"globalThis.exitSeen = false; process.on('exit', () => { exitSeen = true; }); 'ok'"), "ok");
  V8Object thrower = nullptr;
  TArg fn{kV8Function, &thrower, 0, nullptr};
  ASSERT_TRUE(Eval(u"(function thrower() { throw new Error('f'); })", &fn));
  struct Case {
    const char* name;
    std::function<uint8_t(TCallContext*)> call;
    const char16_t* text;
  };
  const Case cases[] = {
      {"eval", [](TCallContext* call) { return v8_eval_script(call, u"x.js", u"throw new Error('x')", nullptr); },
       u"Uncaught Error: x"},
      {"compile", [](TCallContext* call) { return v8_compile(call, u"c.js", u"1 +"); },
       u"Uncaught SyntaxError: Unexpected end of input"},
      {"function", [&](TCallContext* call) { return v8_function_call(call, nullptr, thrower, nullptr, 0, nullptr); },
       u"Uncaught Error: f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    call_errors_.clear();
    context_errors_.clear();
    TCallContext call = MakeCall();
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.call(&call), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    FreeCallError(&call);
    ASSERT_EQ(call_errors_.size(), 1u);
    EXPECT_EQ(call_errors_[0].text, c.text);
    EXPECT_EQ(context_errors_.size(), 1u);
    EXPECT_EQ(ExitState(), "false,,false");
    ASSERT_EQ(EvalText(u"globalThis.ticked = false; process.nextTick(() => { ticked = true; }); 'ok'"), "ok");
    Pump(1);
    EXPECT_EQ(EvalText(u"String(ticked)"), "true");
  }
  v8_value_clear(&fn);
}

// Ticks queued by code the host evaluated run within the next pump, before the promise
// continuations, as in Node.js itself.
TEST_F(UncaughtErrorTest, TicksOfHostEvaluatedCodeRunInThePump) {
  ASSERT_EQ(EvalText(u"globalThis.order = []; process.nextTick(() => order.push('tick'));"
                     u"Promise.resolve().then(() => order.push('micro')); 'ok'"),
            "ok");
  Pump(1);
  EXPECT_EQ(EvalText(u"order.join()"), "tick,micro");
}
