/*
 * Evaluates scripts to typed C++ results and settles promises from background work, checking both
 * the outcome and the moment it becomes visible. For the promise tests a script notes the state of
 * a resolver's promise in a global, TAsync gets one function for the work, one for success and one
 * for failure, and the test pumps the main thread until the note changes. Another test evaluates
 * from a second thread while the main thread pumps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "client/binding/async/async_call.h"
#include "client/marshalling/marshalling_fixture.h"
#include "platform/main_thread_queue.h"

using namespace velmoran;
using namespace velmoran::test;

class TypedEvalTest : public MarshallingTest {
protected:
  // Hands the promise to a script that notes how it settles in globalThis.settled.
  void Watch(const RefPtr<Tv8Promise>& promise) {
    // 'pending' is set during the call itself, so Settled has something to read as soon as Watch
    // returns; the two handlers overwrite it later.
    auto watch = Eval<RefPtr<Tv8Function>>(context_.get(), "w.js", R"((p) => {
      globalThis.settled = 'pending';
      p.then((v) => { settled = 'value ' + v; }, (e) => { settled = 'error ' + e.message; });
    })");
    TArg<RefPtr<Tv8Promise>> arg;
    void* value_template = nullptr;
    arg.Set(context_.get(), 305, value_template, promise);
    velmoran::TCallContext call;
    call.InitCapturing(context_->Isolate(), context_->Handle());
    // The array holds a pointer into arg, which therefore has to live until the function call has
    // returned.
    v8bridge::TArg* args[] = {arg.Engine()};
    call.Check(v8bridge::v8_function_call(call.Raw(), nullptr, static_cast<v8bridge::V8Object>(watch->js_instance()),
                                          nullptr, 1, args));
  }
  std::string Settled() { return Eval<std::string>(context_.get(), "s.js", "settled"); }
};

TEST_F(TypedEvalTest, EvalReturnsTypedValuesAndRaisesScriptErrors) {
  EXPECT_EQ(Eval<int32_t>(context_.get(), "e.js", "6 * 7"), 42);
  // An expression that yields a promise gives the promise's result, not the promise.
  EXPECT_EQ(Eval<std::string>(context_.get(), "e.js", "Promise.resolve('later')"), "later");
  try {
    Eval<int32_t>(context_.get(), root_ + "bad.js", "null.x");
    FAIL() << "no exception";
  } catch (const Tv8Exception& e) {
    EXPECT_NE(std::string(e.what()).find("TypeError"), std::string::npos) << e.what();
  }
  // The script error is reported to the fixture's list in addition to being thrown.
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_.back().kind, 2);
}

TEST_F(TypedEvalTest, ThreadSafeEvalFromAPoolThreadRunsOnTheMainThread) {
  context_->Run(root_ + "t.js", "globalThis.seen = []");
  std::atomic<bool> done{false};
  int32_t result = 0;
  // The worker waits for a script that runs on the main thread, so the main thread has to keep
  // pumping; joining first would leave each waiting for the other.
  std::thread worker([&] {
    // result is a plain int, written before the atomic done is set. The main thread reads it only
    // after seeing done and joining.
    result = ThreadSafeEval<int32_t>(context_.get(), "ts.js", "seen.push('ran'); 40 + 2");
    done = true;
  });
  while (!done) Pump();
  worker.join();
  EXPECT_EQ(result, 42);
  // The script appends to a list, so a second run would show as "ran,ran".
  EXPECT_EQ(Eval<std::string>(context_.get(), "c.js", "seen.join()"), "ran");
}

TEST_F(TypedEvalTest, AsynchronousMemberSettlesAfterTheMainThreadDrains) {
  RefPtr<Tv8PromiseResolver> resolver = Tv8PromiseResolver::New(context_.get());
  Watch(resolver->GetPromise());
  std::atomic<bool> worked{false};
  // The callbacks hold the resolver by value, which keeps it alive until they are gone. worked is
  // captured by reference and must outlive the work, so the test waits for it.
  TAsync::Run(
      context_.get(), [&] { worked = true; }, [resolver] { ResolvePromise<int32_t>(resolver.get(), 42); },
      [resolver](const std::string& message) { resolver->Reject(message); });
  EXPECT_EQ(Settled(), "pending");
  while (!worked) std::this_thread::yield();
  EXPECT_EQ(Settled(), "pending");  // the work is done, but nothing settles before the drain
  PumpUntil([&] { return Settled() != "pending"; });
  EXPECT_EQ(Settled(), "value 42");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TypedEvalTest, FailingAsynchronousMemberRejectsAndReportsKindTwo) {
  RefPtr<Tv8PromiseResolver> resolver = Tv8PromiseResolver::New(context_.get());
  Watch(resolver->GetPromise());
  TAsync::Run(
      context_.get(), [] { throw Exception("request refused"); },
      [resolver] { ResolvePromise<int32_t>(resolver.get(), 1); },
      [resolver](const std::string& message) { resolver->Reject(message); });
  PumpUntil([&] { return Settled() != "pending"; });
  EXPECT_EQ(Settled(), "error request refused");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].kind, 2);
  EXPECT_EQ(errors_[0].message, "request refused");
}
