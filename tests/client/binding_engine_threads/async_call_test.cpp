/*
 * Checks the path of an asynchronous call: the work runs on another thread, and its outcome comes
 * back to the main thread as resolve or reject. Outcomes arrive only while the main thread pumps,
 * so the tests pump before they look. A failure is also reported through the fixture's errors_,
 * and an outcome whose context has been freed is dropped.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "support/binding_fixture.h"
#include "client/binding/async/async_call.h"
#include "platform/main_thread_queue.h"

using namespace velmoran;
using namespace velmoran::test;

class AsyncCallTest : public BindingTest {};

TEST_F(AsyncCallTest, ResolveRunsOnTheMainThreadAfterTheWork) {
  const std::thread::id main = std::this_thread::get_id();
  std::atomic<bool> worked{false};
  std::thread::id work_on, resolved_on;
  bool resolved = false, rejected = false;
  TAsync::Run(
      context_.get(), [&] { work_on = std::this_thread::get_id(); worked = true; },
      [&] { resolved_on = std::this_thread::get_id(); resolved = true; },
      [&](const std::string&) { rejected = true; });
  EXPECT_FALSE(resolved);  // never inside Run
  PumpUntil([&] { return resolved || rejected; });
  EXPECT_TRUE(worked);
  EXPECT_TRUE(resolved);
  EXPECT_FALSE(rejected);
  EXPECT_NE(work_on, main);
  EXPECT_EQ(resolved_on, main);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(AsyncCallTest, EveryFailureRejectsAndReportsKindTwo) {
  struct Case {
    const char* name;
    std::function<void()> work;
    const char* message;
  };
  const Case cases[] = {
      {"run-time exception", [] { throw Exception("server refused"); }, "server refused"},
      {"standard exception", [] { throw std::runtime_error("out of memory"); }, "out of memory"},
      {"anything else", [] { throw 42; }, "Unknown exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors_.clear();
    std::string rejected_with;
    bool resolved = false;
    TAsync::Run(context_.get(), c.work, [&] { resolved = true; },
                [&](const std::string& message) { rejected_with = message; });
    // Waits for either outcome, so a call that wrongly resolves fails below instead of holding up
    // the wait.
    PumpUntil([&] { return !rejected_with.empty() || resolved; });
    EXPECT_FALSE(resolved);
    EXPECT_EQ(rejected_with, c.message);
    // The report has to be there by the time reject has run. ASSERT, because the lines below read
    // the first entry.
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].kind, 2);
    EXPECT_EQ(errors_[0].message, c.message);
  }
}

TEST_F(AsyncCallTest, OutcomeForAContextThatIsGoneIsDropped) {
  std::atomic<bool> release{false}, done{false};
  bool resolved = false;
  auto other = std::make_unique<Tv8Context>(BindingProcess::engine, false, nullptr, root_);
  TAsync::Run(
      other.get(), [&] { while (!release) std::this_thread::yield(); done = true; }, [&] { resolved = true; },
      nullptr);
  // The work still spins on release here, so the context is certainly gone before there is an
  // outcome.
  other.reset();
  release = true;
  while (!done) std::this_thread::yield();
  // There is no event to wait for when nothing should happen, so a fixed number of pumps gives a
  // late resolve its chance.
  for (int i = 0; i < 50; ++i) Pump();
  EXPECT_FALSE(resolved);
}
