// Ctrl-C and SIGTERM during a run: the program stops the application, writes the error file,
// logs the user out and exits with 128 + the signal's number, writing nothing to standard
// error. Demo.Ticking idles on a timer until it is stopped, or spins in a script that never
// yields; Demo.Sleeping waits ten minutes on one timer, a wait that only the signal can end.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "stop-signal-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

TEST(StopSignals, StopTheRunLogOutAndExitWithTheSignalsCode) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const struct {
    const char* app;
    int signal;
    int exitCode;
    const char* text;
    const char* arguments;  // the run's, JSON
    const char* stopAt;     // what the run has logged when the signal comes
  } cases[] = {
      {"Demo.Ticking", SIGINT, 130, "The run was stopped by SIGINT (Ctrl-C).", "{}", "Demo.Ticking: ticking"},
      {"Demo.Ticking", SIGTERM, 143, "The run was stopped by SIGTERM.", "{}", "Demo.Ticking: ticking"},
      // A script that never yields is ended, and the run stops as any other.
      {"Demo.Ticking", SIGINT, 130, "The run was stopped by SIGINT (Ctrl-C).", R"({"spin":true})",
       "Demo.Ticking: spinning"},
      // A run blocked on one long timer wakes for the signal.
      {"Demo.Sleeping", SIGINT, 130, "The run was stopped by SIGINT (Ctrl-C).", R"({"ms":600000})",
       "Demo.Sleeping: sleeping"},
      {"Demo.Sleeping", SIGTERM, 143, "The run was stopped by SIGTERM.", R"({"ms":600000})",
       "Demo.Sleeping: sleeping"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.app) + ": " + c.text + " " + c.arguments);
    ServerOptions options;
    options.store = true;
    TestServer server(options);
    LoadSample(server, {kPassword, false});
    velmoran::testing::TempDir home;
    const std::string in = home / "args.json", out = home / "result.json", error = home / "result.error";
    velmoran::testing::WriteFileText(in, c.arguments);
    const test::TProcessResult run = test::RunSample(server, {home.path(), kPassword},
                                                     {"-app", c.app, "-in", in, "-out", out},
                                                     {c.stopAt, c.signal});
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.output;
    test::ExpectNoFaultReport(run);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(velmoran::testing::ReadFileText(error), kBom + std::string(c.text));
    const std::vector<RequestRecord> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, "/logout");
  }
}

}  // namespace
