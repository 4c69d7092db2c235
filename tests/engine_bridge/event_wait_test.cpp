// The wait between pumps: it blocks until the loop's next timer or I/O, the host's wake
// descriptor, or a time-out, and returns at once when script code ran since the pump last
// left the loop settled. A wait that spun would take many more rounds than the few events.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "engine_fixture.h"

namespace velmoran::test {
namespace {

// Long enough that only a lost wake reaches it.
constexpr int32_t kLostWakeMs = 60000;
// Longer than any of the events below: a wait this long with no event means nothing is left.
constexpr int32_t kNothingLeftMs = 2000;

using EventWaitTest = ContextTest;

TEST_F(EventWaitTest, TheLoopsNextEventEndsTheWaitAndNothingElseDoes) {
  const struct {
    const char* name;
    const char16_t* start;  // sets globalThis.woke from the event's callback
  } cases[] = {
      {"a timer", u"globalThis.woke = false; setTimeout(() => { globalThis.woke = true; }, 200); 'started'"},
      {"a file read on the thread pool",
       u"globalThis.woke = false; require('fs').readFile('/proc/self/stat', () => { globalThis.woke = true; }); "
       u"'started'"},
      {"a timer behind a later one",
       u"globalThis.woke = false; var late = setTimeout(() => {}, 100000);"
       u"setTimeout(() => { globalThis.woke = true; clearTimeout(late); }, 100); 'started'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(EvalText(c.start), "started");
    // Pump and wait until a wait finds nothing left: one wait per event and a few more at
    // the most, where a wait that spun would run out of rounds long before the event.
    const int waits = PumpAndWaitUntilIdle(kNothingLeftMs);
    EXPECT_EQ(EvalText(u"String(globalThis.woke)"), "true");
    EXPECT_LE(waits, 8);
  }
}

TEST_F(EventWaitTest, TheHostsDescriptorEndsTheWaitAndAQuietLoopTimesOut) {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_GE(fd, 0);
  Pump();
  Pump();
  // Settled, nothing alive: the time-out ends the wait.
  EXPECT_EQ(v8_wait_for_events(isolate_, fd, 10), 0);
  const uint64_t one = 1;
  ASSERT_EQ(::write(fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  EXPECT_EQ(v8_wait_for_events(isolate_, fd, kLostWakeMs), 1);
  // Script code run since the pump: the wait returns at once, for the caller to pump first.
  uint64_t count = 0;
  ASSERT_EQ(::read(fd, &count, sizeof count), static_cast<ssize_t>(sizeof count));
  ASSERT_EQ(EvalText(u"String(1 + 1)"), "2");
  EXPECT_EQ(v8_wait_for_events(isolate_, fd, kLostWakeMs), 1);
  ::close(fd);
  // Nothing that could end it: answered at once.
  EXPECT_EQ(v8_wait_for_events(nullptr, -1, -1), 0);
}

// A descriptor that is not open can never wake the wait: the call fails (0) at once, every
// time, instead of answering a wake that a host's loop would trust and spin on.
TEST_F(EventWaitTest, AWakeDescriptorThatIsNotOpenFailsTheCall) {
  // The highest descriptor the process may have (closed: nothing opens that many) and one
  // past every limit.
  rlimit limit = {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const int highest = static_cast<int>(limit.rlim_cur - 1);
  ASSERT_EQ(::fcntl(highest, F_GETFD), -1);
  Pump();
  Pump();
  for (const int fd : {highest, -7, 1 << 30}) {
    SCOPED_TRACE(fd);
    for (int call = 0; call < 3; ++call) EXPECT_EQ(v8_wait_for_events(isolate_, fd, kLostWakeMs), 0);
  }
}

// The processor time of the whole process so far, in milliseconds.
double ProcessorMs() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

TEST_F(EventWaitTest, AnEvaluationWaitingForAPromiseSleepsUntilItSettles) {
  // A bound against spinning, not a timing: a wait that pumped without blocking would burn
  // about the whole second.
  const double before = ProcessorMs();
  int32_t value = 0;
  TArg arg{kV8Int32, &value, 0, nullptr};
  ASSERT_TRUE(Eval(u"new Promise((resolve) => setTimeout(() => resolve(42), 1000))", &arg));
  EXPECT_LT(ProcessorMs() - before, 300);
  EXPECT_EQ(value, 42);
}

}  // namespace
}  // namespace velmoran::test
