/*
 * Checks the script engine and its contexts on the thread that owns them: id numbering, one engine
 * per thread, pump passes, the session stack, script errors and work handed over by other threads.
 * The tests share the process-wide engine and the fixture's context, so a test that depends on a
 * count or on the current session first reads the value it starts from, or makes a context of its
 * own. Work handed over with ThreadSafe runs when the main thread serves its queue, so the tests
 * pump or drain while the worker waits, and join it before reading what it wrote.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/binding_fixture.h"
#include "client/binding/engine/v8_context.h"
#include "client/binding/engine/v8_engine.h"
#include "common/base/session_hold.h"
#include "platform/exception.h"
#include "platform/main_thread_queue.h"

using namespace velmoran;
using namespace velmoran::test;

class EngineContextTest : public BindingTest {};

TEST_F(EngineContextTest, ContextIdsCountFromOne) {
  EXPECT_EQ(BindingProcess::first_context_id, 1);
  EXPECT_EQ(BindingProcess::second_context_id, 2);
  // Peeking does not use the number up: the next context gets exactly this id and the counter then
  // stands one higher. Comparing with the peeked value keeps the check independent of how many
  // contexts were made before.
  const int32_t next = Tv8Engine::PeekNextContextId();
  Tv8Context another(BindingProcess::engine, false, nullptr, root_);
  EXPECT_EQ(another.Id(), next);
  EXPECT_EQ(Tv8Engine::PeekNextContextId(), next + 1);
}

TEST_F(EngineContextTest, ASecondEngineOnTheSameThreadIsRefused) {
  EXPECT_TRUE(Tv8Engine::LibraryInitialised());
  EXPECT_EQ(Tv8Engine::IsolateRefCount(), 1);
  try {
    Tv8Engine second;
    FAIL() << "a second engine was made";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "v8 supports multiple contexts per thread, but node.js does not!!!");
  }
  // The first engine keeps its isolate and goes on working.
  EXPECT_EQ(Tv8Engine::IsolateRefCount(), 1);
  EXPECT_EQ(EvalText("String(6 * 7)"), "42");
}

TEST_F(EngineContextTest, PumpPassesFollowTheHighPriorityRule) {
  struct Case {
    int raise;     // SetHighPriority(true) calls
    int lower;     // SetHighPriority(false) calls after them
    bool flag;     // ProcessMessages' own flag
    int32_t passes;
  };
  // Raises and lowers are counted, not switched: 2 up and 1 down leave 1, which still means 1000
  // passes, while 2 up and 2 down leave 0 and fall back to 10. The flag gives 1000 by itself, even
  // when the count is 0.
  const Case cases[] = {
      {0, 0, false, 10}, {0, 0, true, 1000}, {2, 0, false, 1000}, {2, 1, false, 1000},
      {2, 2, false, 10}, {2, 2, true, 1000}, {1, 1, false, 10},
  };
  for (const Case& c : cases) {
    // A new context for each case, as the raises of one case would otherwise carry over into the
    // next.
    Tv8Context context(BindingProcess::engine, false, nullptr, root_);
    for (int i = 0; i < c.raise; ++i) context.SetHighPriority(true);
    for (int i = 0; i < c.lower; ++i) context.SetHighPriority(false);
    EXPECT_EQ(context.PumpPasses(c.flag), c.passes) << c.raise << " up, " << c.lower << " down, flag " << c.flag;
    // This follows the count alone: with no raise and the flag set there are 1000 passes, yet the
    // context is not high priority.
    EXPECT_EQ(context.HighPriority(), c.raise > c.lower);
    context.ProcessMessages(c.flag);
  }
}

TEST_F(EngineContextTest, SessionStackKeepsTheCurrentSessionFirst) {
  TSessionBase a, b, stranger;
  Tv8Engine* engine = BindingProcess::engine;
  TSessionBase* before = engine->Session();
  context_->SessionStackPush(&a);
  context_->SessionStackPush(&b);
  EXPECT_EQ(context_->Session(), &b);
  // Popping a session that is not on the stack must leave the stack unchanged.
  context_->SessionStackPop(&stranger);
  EXPECT_EQ(context_->Session(), &b);
  // This takes `a` out from below `b`, so the current session stays `b`. Had `a` been left in
  // place, popping `b` would bring it back instead of the session from before the pushes.
  context_->SessionStackPop(&a);
  EXPECT_EQ(context_->Session(), &b);
  context_->SessionStackPop(&b);
  EXPECT_EQ(context_->Session(), before);
}

// A session with a keeper that notes its close and free.
class TNotedKeeper final : public TSessionKeeper {
public:
  // The body runs once both members are built, so the session it attaches is already complete.
  explicit TNotedKeeper(std::vector<std::string>& log) : fLog(log) { Attach(&fSession); }
  TSessionBase* Session() const noexcept override { return &fSession; }

protected:
  void CloseSession() noexcept override { fLog.push_back("close"); }
  void FreeSession() noexcept override {
    // The note comes before the delete, as fLog is a member and may not be used afterwards.
    fLog.push_back("free");
    delete this;
  }

private:
  ~TNotedKeeper() override = default;
  std::vector<std::string>& fLog;
  // Mutable because Session() is const but hands out a pointer through which the session can be
  // changed.
  mutable TSessionBase fSession;
};

TEST_F(EngineContextTest, TheSessionStackHoldsItsSessionsOpenAndBelongsToTheEnginesThread) {
  std::vector<std::string> log;
  auto* keeper = new TNotedKeeper(log);
  TSessionBase* session = keeper->Session();
  {
    // This hold ends with the block. Without a hold of the stack's own, the keeper would close and
    // free the session right there.
    TSessionHold made(session);
    context_->SessionStackPush(session);
  }
  EXPECT_TRUE(log.empty()) << "the stack's entry holds it";
  EXPECT_EQ(context_->Session(), session);
  TSessionHold work = context_->HeldSession();
  EXPECT_EQ(work.get(), session);

  // Another thread may neither push nor pop.
  std::vector<std::string> refused;
  // The exceptions are caught inside the thread, since one that left its function would end the
  // process. The join makes `refused` readable without a lock.
  std::thread([&] {
    for (bool push : {true, false}) try {
        push ? context_->SessionStackPush(session) : context_->SessionStackPop(session);
      } catch (const EAssertionFailed&) {
        refused.push_back(push ? "push" : "pop");
      }
  }).join();
  EXPECT_EQ(refused, (std::vector<std::string>{"push", "pop"}));
  EXPECT_EQ(context_->Session(), session) << "the stack is as it was";

  context_->SessionStackPop(session);
  EXPECT_TRUE(log.empty()) << "the work's hold keeps it open";
  // The last hold goes here, which closes and then frees the session; `session` and `keeper`
  // dangle from now on.
  work.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"close", "free"}));
}

TEST_F(EngineContextTest, RunRaisesTheScriptsMessage) {
  EXPECT_NO_THROW(context_->Run(root_ + "ok.js", "globalThis.ran = 1"));
  EXPECT_EQ(EvalText("String(ran)"), "1");
  try {
    context_->Run(root_ + "bad.js", "throw new RangeError('out of range')");
    FAIL() << "no exception";
  } catch (const Tv8Exception& e) {
    EXPECT_NE(std::string(e.what()).find("out of range"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(context_->Compile(root_ + "c.js", "1 + 1"));
  EXPECT_FALSE(context_->Compile(root_ + "c.js", "1 +* 1"));
}

TEST_F(EngineContextTest, ErrorReportsKindTwoWithoutFramesOutsideAScript) {
  for (int32_t type : {0, 1, 4}) {
    // The list collects across calls, so it is emptied for each type to make index 0 this call's
    // report.
    errors_.clear();
    context_->Error(type, "native failure");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].kind, 2);
    EXPECT_EQ(errors_[0].message, "native failure");
    EXPECT_EQ(errors_[0].frames, 0);
    EXPECT_EQ(errors_[0].line, -1);
    EXPECT_EQ(errors_[0].column, -1);
  }
  // Without an error callback nothing is reported, and nothing fails.
  Tv8Context silent(BindingProcess::engine, false, nullptr, root_);
  EXPECT_NO_THROW(silent.Error(2, "dropped"));
}

TEST_F(EngineContextTest, ThreadSafeWorkFromAnotherThreadRunsOnTheMainThread) {
  const std::thread::id main = std::this_thread::get_id();
  std::thread::id ran_on;
  std::atomic<bool> done{false};
  std::string failure;
  std::thread worker([&] {
    context_->ThreadSafe([&] {
      ran_on = std::this_thread::get_id();
      context_->Run(root_ + "ts.js", "globalThis.fromWorker = 'yes'");
    });
    try {
      // The exception is thrown on the main thread but reaches the worker, out of its own
      // ThreadSafe call.
      context_->ThreadSafe([] { throw Exception("work failed"); });
    } catch (const Exception& e) {
      failure = e.what();
    }
    done = true;
  });
  while (!done) Pump();
  worker.join();
  EXPECT_EQ(ran_on, main);
  EXPECT_EQ(failure, "work failed");
  EXPECT_EQ(EvalText("fromWorker"), "yes");
}

// Work handed over while the context is alive, whose context ends before the main thread
// gets to it, does not run: the waiting thread gets the reason instead.
TEST_F(EngineContextTest, ThreadSafeWorkOfAContextThatEndedDoesNotRun) {
  std::atomic<bool> ran{false};
  std::atomic<bool> done{false};
  std::string failure;
  // The worker uses this plain pointer, so it does not read context_ while the main thread resets
  // it.
  Tv8Context* context = context_.get();
  const size_t before = MainThreadQueue::PendingCount();
  std::thread worker([&] {
    try {
      context->ThreadSafe([&] { ran = true; });
    } catch (const Exception& e) {
      failure = e.what();
    }
    done = true;
  });
  // Waits up to about 5 seconds for the work to be queued. Nothing may drain the queue here, or
  // the work would run while its context is still alive.
  for (int i = 0; i < 5000 && MainThreadQueue::PendingCount() == before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(MainThreadQueue::PendingCount(), before);
  context_.reset();
  while (!done) MainThreadQueue::Drain();
  worker.join();
  EXPECT_FALSE(ran);
  EXPECT_EQ(failure, "The script context ended before the work handed over to it could run.");
}
