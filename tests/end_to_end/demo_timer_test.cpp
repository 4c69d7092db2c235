// The sample application Demo.Timer run by the program: a Timer ticks three times with itself
// as `this` and is cleared (it cannot be started again), the application's part (a record read
// from the server) names the user who made it, changed it and owns it, while the running
// instance names nobody; no instance is listed (it has no top-most view), and the run ends by
// itself once the timer is cleared.
#include <gtest/gtest.h>

#include <string>

#include "end_to_end/sample_run.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "timer-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

TEST(DemoTimer, TicksThreeTimesIsClearedAndTheRunEnds) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Timer", "{}");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) +
                               R"({"app":"Demo.Timer","ticks":3,"timerAsThis":true,)"
                               R"("restart":"Timer is already cleared, therefeore cannot be started.",)"
                               R"("instanceCreator":null,"creator":"demo","modifier":"demo","owner":"demo","running":0})");
  EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";
}

}  // namespace
