// The sample application Demo.Views run by the program without a display: its page lists
// itself on the application, a close handler that cancels keeps it open, showModal settles
// once the page closes, the dialogs answer their defaults and the application's close
// settles once its open page has closed; a Timer ticks three times and is cleared, and the
// application's part names the user who made it.
#include <gtest/gtest.h>

#include <string>

#include "end_to_end/sample_run.h"
#include "testserver/test_server.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "views-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

TEST(DemoViews, APageClosesRefusesAndSettlesWithoutADisplay) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Views", "{}");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) +
                        R"({"instances":1,"views":1,"samePage":true,"caption":"Views","parentIsApp":true,)"
                        R"("hwnd":-1,"tabOrder":-1,"refused":{"asked":1,"views":1},"pendingWhileOpen":true,)"
                        R"("settled":true,"viewsAfterClose":0,"ticks":3,"timerAsThis":true,)"
                        R"("restart":"Timer is already cleared, therefeore cannot be started.",)"
                        R"("instanceCreator":null,"creator":"demo","modifier":"demo","owner":"demo",)"
                        R"("confirm":false,"prompt":true,)"
                        R"("viewsBeforeAppClose":1,"appClosed":true,"viewsAtEnd":0})");
  EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";
}

}  // namespace
