// A run that waits on a timer blocks until the timer is due instead of spinning: the
// processor time it uses while it waits stays a small fraction of the wait (measured by the
// run itself with process.cpuUsage, the getrusage of the whole process). A stop signal during
// such a wait: stop_signals_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "end_to_end/sample_run.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "idle-wait-password";

// The number after "<key>": in the run's result; -1 without one.
long NumberIn(const std::string& result, const std::string& key) {
  const size_t at = result.find("\"" + key + "\":");
  if (at == std::string::npos) return -1;
  return std::strtol(result.c_str() + at + key.size() + 3, nullptr, 10);
}

TEST(IdleWait, ARunWaitingOnATimerUsesAlmostNoProcessorTime) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Sleeping", R"({"ms":2000})");
  test::ExpectEnded(*run, 0);
  const std::string result = run->Result();
  EXPECT_GE(NumberIn(result, "waitedMs"), 2000) << result;
  // A bound against spinning, not a timing: a loop that pumps every millisecond burns most
  // of the two seconds, a wait that blocks a few milliseconds.
  const long processorMs = NumberIn(result, "processorMs");
  EXPECT_GE(processorMs, 0) << result;
  EXPECT_LT(processorMs, 200) << result;
}

}  // namespace
