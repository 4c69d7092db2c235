// A script that never yields, ended from another thread; the isolate runs scripts again
// once it is resumed.
#include <atomic>
#include <thread>

#include "engine_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

class ExecutionStopTest : public ContextTest {};

TEST_F(ExecutionStopTest, AnEndlessScriptEndsAndTheIsolateRunsAgainOnceResumed) {
  std::atomic<bool> ended{false};
  // Asked again until the script has ended: the request may come before the script runs.
  std::thread stopper([&] {
    while (!ended.load()) {
      v8_isolate_terminate_execution(isolate_);
      std::this_thread::yield();
    }
  });
  const bool ok = Eval(u"for (;;) {}", nullptr);
  ended = true;
  stopper.join();
  EXPECT_FALSE(ok);
  ASSERT_EQ(call_errors_.size(), 1u);
  EXPECT_EQ(call_errors_[0].text, u"Script execution was terminated");
  // A request that came after the script ended would end the next one: resumed, it runs.
  v8_isolate_resume_execution(isolate_);
  EXPECT_EQ(EvalText(u"String(1 + 1)"), "2");
}

// A request that no script took is dropped by the resume; a null isolate is ignored.
TEST_F(ExecutionStopTest, ARequestNotTakenIsDroppedByTheResume) {
  v8_isolate_terminate_execution(isolate_);
  v8_isolate_terminate_execution(nullptr);
  v8_isolate_resume_execution(isolate_);
  v8_isolate_resume_execution(nullptr);
  EXPECT_EQ(EvalText(u"String(2 + 2)"), "4");
}

}  // namespace
