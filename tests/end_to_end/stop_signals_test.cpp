// Ctrl-C and SIGTERM during a run: the program stops the application, writes the error file,
// logs the user out and exits with 128 + the signal's number, writing nothing to standard
// error. Demo.Ticking idles on a timer until it is stopped; Demo.Sleeping waits ten minutes
// on one timer, a wait that only the signal can end.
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
    int signal;
    int exitCode;
    const char* text;
  } cases[] = {
      {SIGINT, 130, "The run was stopped by SIGINT (Ctrl-C)."},
      {SIGTERM, 143, "The run was stopped by SIGTERM."},
  };
  const struct {
    const char* app;
    const char* arguments;  // "": none
    const char* waiting;    // what the run prints once it waits
  } runs[] = {
      {"Demo.Ticking", "", "Demo.Ticking: ticking"},
      {"Demo.Sleeping", R"({"ms":600000})", "Demo.Sleeping: sleeping"},
  };
  for (const auto& r : runs)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(r.app) + ": " + c.text);
      ServerOptions options;
      options.store = true;
      TestServer server(options);
      LoadSample(server, {kPassword, false});
      velmoran::testing::TempDir home;
      const std::string in = home / "args.json", out = home / "result.json", error = home / "result.error";
      std::vector<std::string> switches = {"-app", r.app, "-out", out};
      if (*r.arguments) {
        velmoran::testing::WriteFileText(in, r.arguments);
        switches.insert(switches.end(), {"-in", in});
      }
      const test::TProcessResult run =
          test::RunSample(server, {home.path(), kPassword}, switches, {r.waiting, c.signal});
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
