// The end of a run holds whatever one of its steps raises: every queued task runs before the
// client goes, the client before the listener, and the exit code and the error file say what
// happened.
#include "programs/velmoran_command/run_teardown.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/main_thread_queue.h"
#include "programs/velmoran_command/program.h"

namespace velmoran {
namespace {

// A stand-in of the client or the listener: its end is recorded where it happens.
class TRecordedPart {
public:
  TRecordedPart(std::vector<std::string>& order, std::string name) : fOrder(order), fName(std::move(name)) {}
  ~TRecordedPart() { fOrder.push_back(fName); }
  TRecordedPart(const TRecordedPart&) = delete;
  TRecordedPart& operator=(const TRecordedPart&) = delete;

private:
  std::vector<std::string>& fOrder;
  std::string fName;
};

struct TTeardownCase {
  const char* name;
  int exitCode;        // the run's, before its end
  bool resultWritten;  // the run wrote its result file
  bool logoutRaises;   // the logout raises besides the queued task
  int expectedCode;
  bool errorFileWritten;
};

class RunTeardownTest : public ::testing::TestWithParam<TTeardownCase> {
protected:
  void SetUp() override {
    if (!MainThreadQueue::IsMainThread()) MainThreadQueue::SetMainThread();
    MainThreadQueue::DrainUntilEmpty(nullptr);
  }
};

TEST_P(RunTeardownTest, EveryTaskRunsBeforeTheClientAndTheClientGoesBeforeTheListener) {
  const TTeardownCase& c = GetParam();
  std::vector<std::string> order;
  auto client = std::make_unique<TRecordedPart>(order, "client");
  auto listener = std::make_unique<TRecordedPart>(order, "listener");
  // Work queued by the run: one task raises, those after it (one queued by the logout) must
  // still run while the client lives.
  MainThreadQueue::Queue([&] { order.push_back("task 1"); });
  MainThreadQueue::Queue([] { throw std::runtime_error("the task failed"); });
  MainThreadQueue::Queue([&] { order.push_back("task 3"); });
  std::vector<std::string> errorFile;

  TRunTeardown steps;
  steps.endRun = [&] {
    order.push_back("logout");
    MainThreadQueue::Queue([&] { order.push_back("task of the logout"); });
    if (c.logoutRaises) throw std::runtime_error("the logout failed");
  };
  steps.freeClient = [&] {
    // A tick of a timer of the client, queued as it goes: drained after the listener.
    MainThreadQueue::Queue([&] { order.push_back("last tick"); });
    client.reset();
  };
  steps.freeListener = [&] { listener.reset(); };
  const TRunTeardownResult result =
      TearDownRun(steps, c.exitCode, c.resultWritten, [&](const std::string& text) { errorFile.push_back(text); });

  EXPECT_EQ(order, (std::vector<std::string>{"logout", "task 1", "task 3", "task of the logout", "client", "listener",
                                             "last tick"}));
  EXPECT_EQ(MainThreadQueue::PendingCount(), 0u);
  EXPECT_EQ(result.exitCode, c.expectedCode);
  const std::string first = c.logoutRaises ? "the logout failed" : "the task failed";
  EXPECT_EQ(result.error, "The end of the run failed: " + first);
  if (c.errorFileWritten) {
    EXPECT_EQ(errorFile, std::vector<std::string>{result.error});
  } else {
    EXPECT_TRUE(errorFile.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunTeardownTest,
    ::testing::Values(
        // A run that succeeded without a result file (no -out, or a script that halted).
        TTeardownCase{"SucceededWithoutResult", ecSuccess, false, false, ecFailed, true},
        TTeardownCase{"LogoutRaisesToo", ecSuccess, false, true, ecFailed, true},
        // The result stands; the error goes to the log only.
        TTeardownCase{"SucceededWithResult", ecSuccess, true, false, ecFailed, false},
        // A failed run keeps its code and the error file it wrote.
        TTeardownCase{"RunFailed", ecRunFailed, false, false, ecRunFailed, false},
        TTeardownCase{"LoginFailed", ecLoginFailed, false, true, ecLoginFailed, false}),
    [](const ::testing::TestParamInfo<TTeardownCase>& info) { return std::string(info.param.name); });

TEST(RunTeardown, AnEndWithoutErrorsKeepsTheCodeAndWritesNothing) {
  if (!MainThreadQueue::IsMainThread()) MainThreadQueue::SetMainThread();
  std::vector<std::string> order;
  MainThreadQueue::Queue([&] { order.push_back("task"); });
  TRunTeardown steps;
  steps.freeClient = [&] { order.push_back("client"); };
  bool written = false;
  const TRunTeardownResult result = TearDownRun(steps, ecSuccess, false, [&](const std::string&) { written = true; });
  EXPECT_EQ(order, (std::vector<std::string>{"task", "client"}));
  EXPECT_EQ(result.exitCode, ecSuccess);
  EXPECT_EQ(result.error, "");
  EXPECT_FALSE(written);
}

// A step that raises what is no error is still told as a failed end, in words of its own.
TEST(RunTeardown, WhatIsNoErrorIsAnErrorOfUnknownType) {
  if (!MainThreadQueue::IsMainThread()) MainThreadQueue::SetMainThread();
  TRunTeardown steps;
  steps.endRun = [] { throw 42; };
  const TRunTeardownResult result = TearDownRun(steps, ecSuccess, true, [](const std::string&) {});
  EXPECT_EQ(result.exitCode, ecFailed);
  EXPECT_EQ(result.error, "The end of the run failed: An error of unknown type");
}

}  // namespace
}  // namespace velmoran
