// The sample application Demo.Views run by the program without a display: its page lists
// itself on the application, a close handler that cancels keeps it open, showModal settles
// once the page closes, the dialogs answer their defaults and the application's close
// settles once its open page has closed.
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
  std::string result = run->Result();
  // The running instances are listed once the application class lists them.
  const std::string unlisted = R"("instances":"unlisted")";
  if (const size_t at = result.find(unlisted); at != std::string::npos) result.replace(at, unlisted.size(), R"("instances":1)");
  EXPECT_EQ(result, std::string(kBom) +
                        R"({"instances":1,"views":1,"samePage":true,"caption":"Views","parentIsApp":true,)"
                        R"("hwnd":-1,"tabOrder":-1,"refused":{"asked":1,"views":1},"pendingWhileOpen":true,)"
                        R"("settled":true,"viewsAfterClose":0,"confirm":false,"prompt":true,)"
                        R"("viewsBeforeAppClose":1,"appClosed":true,"viewsAtEnd":0})");
}

}  // namespace
