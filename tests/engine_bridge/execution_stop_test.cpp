// A script that never yields, ended from another thread; the isolate runs scripts again
// once it is resumed.
#include <unistd.h>

#include <atomic>
#include <string>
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
  // A termination carries no message: the call fails with an empty text.
  EXPECT_TRUE(call_errors_[0].text.empty());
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

// A script that never yields inside one of Node.js's callbacks, ended from another thread:
// the process goes on, and once resumed the isolate runs scripts, timers and ticks again. The
// busy callback tells the stopper through a pipe that it runs; it is scheduled from a timer
// where the evaluation itself would run it.
TEST_F(ExecutionStopTest, AScriptEndedInsideACallbackOfNodeLeavesTheIsolateUsable) {
  const struct {
    const char* name;
    const char16_t* start;  // schedules busy(), which the test defines
  } cases[] = {
      {"a timer", u"setInterval(busy, 1)"},
      {"an immediate", u"setImmediate(busy)"},
      {"a tick", u"setTimeout(() => process.nextTick(busy), 0)"},
      {"a promise continuation", u"setTimeout(() => Promise.resolve().then(busy), 0)"},
      {"an I/O callback", u"require('fs').readFile('/proc/self/stat', busy)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int running[2];
    ASSERT_EQ(::pipe(running), 0);
    const std::string fd = std::to_string(running[1]);
    const std::u16string define = u"globalThis.busy = () => { require('fs').writeSync(" +
                                  std::u16string(fd.begin(), fd.end()) + u", 'x'); for (;;) {} }; 'defined'";
    ASSERT_EQ(EvalText(define), "defined");
    std::atomic<bool> requested{false};
    std::thread stopper([&] {
      char byte = 0;
      if (::read(running[0], &byte, 1) == 1) v8_isolate_terminate_execution(isolate_);
      requested = true;
    });
    ASSERT_EQ(EvalText(std::u16string(c.start) + u", 'started'"), "started");
    // The pump runs the callback, which runs until the stop ends it.
    for (int round = 0; round < 1000 && !requested.load(); ++round) {
      Pump();
      if (!requested.load()) v8_wait_for_events(isolate_, -1, 100);
    }
    const bool stopped = requested.load();
    if (!stopped) ::close(running[1]);  // lets the stopper end
    stopper.join();
    ::close(running[0]);
    if (stopped) ::close(running[1]);
    ASSERT_TRUE(stopped);
    v8_isolate_resume_execution(isolate_);
    EXPECT_EQ(EvalText(u"String(1 + 1)"), "2");
    // A lone timer keeps the loop alive and fires (the ended callback's timer is cleared);
    // immediates and ticks run.
    ASSERT_EQ(EvalText(u"globalThis.later = []; setTimeout(() => later.push('timer'), 1); 'scheduled'"), "scheduled");
    PumpUntil([&] { return EvalText(u"String(later.length)") == "1"; });
    ASSERT_EQ(EvalText(u"setImmediate(() => process.nextTick(() => later.push('tick'))); 'scheduled'"), "scheduled");
    PumpUntil([&] { return EvalText(u"String(later.length)") == "2"; });
    EXPECT_EQ(EvalText(u"later.join(',')"), "timer,tick");
  }
}

}  // namespace
