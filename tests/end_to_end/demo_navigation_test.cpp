// The sample application Demo.Navigation run by the program without a display: the tree of
// the system's applications under the root (System.Launcher), Demo.Hello found in it and
// started by a double click through the default launch script, the list of recent
// applications in the local settings headed by it, the application whose parent is unknown
// under "Orphans" for an administrator only (with the sample signer and converter, whose
// fixed parents are no application records of the sample), and a warning of the messages pane in the log
// with the script's call stack.
#include <gtest/gtest.h>

#include <string>

#include "end_to_end/sample_run.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "navigation-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

std::string Expected(bool administrator) {
  return std::string(kBom) + R"({"root":"System.Launcher",)" +
         R"("hello":{"text":"Hello","parent":true,"childOfRoot":true},"self":"Demo.Navigation","byComparer":1,)" +
         (administrator ? R"("orphans":3,"stray":"Orphans",)" : R"("orphans":null,"stray":null,)") +
         R"("handler":{"before":null,"runs":1,"removed":"function"},"recent":"Demo.Hello#_#Demo.Other",)"
         R"("panes":[true,true,true,true]})";
}

TEST(DemoNavigation, TheTreeLaunchesHelloAndShowsOrphansOnlyToAnAdministrator) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  for (const bool administrator : {false, true}) {
    SCOPED_TRACE(administrator ? "administrator" : "user");
    const auto server = test::StartSampleServer({kPassword, false, administrator});
    const auto run = test::RunSampleApp(*server, kPassword, "Demo.Navigation", "{}");
    test::ExpectEnded(*run, 0);
    EXPECT_EQ(run->Result(), Expected(administrator));
    EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";
    // The warning reaches the log with the frames of the script that gave it.
    const std::string& log = run->process.output;
    const size_t warning = log.find("Navigation warns with its stack");
    ASSERT_NE(warning, std::string::npos) << log;
    // A script's warning is logged as an error record, without a description.
    EXPECT_EQ(log.rfind("ERROR: ", warning), log.rfind("] ", warning) + 2) << log.substr(0, warning + 40);
    EXPECT_EQ(log.find("DESCRIPTION: ", warning), std::string::npos) << log.substr(warning, 400);
    const size_t frame = log.find("\t>", warning);
    ASSERT_NE(frame, std::string::npos) << log;
    EXPECT_NE(log.find("index.mjs(", frame), std::string::npos) << log.substr(warning, 400);
  }
}

}  // namespace
