// The watchdog of -pausedebug: it asks whether the program still waits for a debugger
// client, once a period, until the answer is no or it is stopped.
#include "programs/velmoran_command/debugger_watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace velmoran {
namespace {

TEST(DebuggerWatchdog, AsksUntilTheProgramNoLongerWaits) {
  std::atomic<int> questions{0};
  std::promise<void> answeredNo;
  TDebuggerWatchdog watchdog;
  watchdog.Start(
      [&] {
        if (++questions < 3) return true;
        answeredNo.set_value();
        return false;
      },
      1);
  answeredNo.get_future().wait();
  watchdog.Stop();
  EXPECT_EQ(questions, 3) << "no question after the first no";
  EXPECT_FALSE(watchdog.Running());
}

TEST(DebuggerWatchdog, StopEndsItInTheMiddleOfAPeriod) {
  std::atomic<int> questions{0};
  TDebuggerWatchdog watchdog;
  watchdog.Start([&] { return ++questions > 0; }, 24 * 60 * 60 * 1000);
  EXPECT_TRUE(watchdog.Running());
  watchdog.Stop();
  EXPECT_FALSE(watchdog.Running());
  EXPECT_EQ(questions, 0);
}

}  // namespace
}  // namespace velmoran
