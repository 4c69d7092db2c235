// A stop signal while the program is still starting: the login has reached the server and
// the script engine is being set up beside it. The run ends as any stopped run does: the
// error file, the logout, 128 + the signal's number, nothing on standard error, no fault.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>

#include "end_to_end/sample_run.h"
#include "end_to_end/stopped_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "early-stop-password";

TEST(EarlyStop, AStopWhileTheProgramStartsEndsTheRunCleanly) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const struct {
    int signal;
    int afterLoginMs;  // how long after the login reached the server the signal comes
    int exitCode;
    const char* text;
  } cases[] = {
      {SIGINT, 0, 130, "The run was stopped by SIGINT (Ctrl-C)."},
      {SIGTERM, 0, 143, "The run was stopped by SIGTERM."},
      {SIGHUP, 0, 129, "The run was stopped by SIGHUP."},
      {SIGINT, 20, 130, "The run was stopped by SIGINT (Ctrl-C)."},
      {SIGTERM, 50, 143, "The run was stopped by SIGTERM."},
      {SIGHUP, 100, 129, "The run was stopped by SIGHUP."},
      {SIGINT, 200, 130, "The run was stopped by SIGINT (Ctrl-C)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.afterLoginMs) + " ms after the login came");
    const auto sample = test::StartSampleServer({kPassword});
    TestServer& server = *sample;
    const auto files = test::NewAppRun();
    velmoran::testing::WriteFileText(files->in, R"({"ms":600000})");
    std::optional<std::chrono::steady_clock::time_point> loginCame;
    const auto ready = [&] {
      if (!loginCame) {
        for (const RequestRecord& request : server.Requests())
          if (request.path == "/login") loginCame = std::chrono::steady_clock::now();
        if (!loginCame) return false;
      }
      return std::chrono::steady_clock::now() - *loginCame >= std::chrono::milliseconds(c.afterLoginMs);
    };
    const test::TProcessResult run = test::RunSample(server, {files->home.path(), kPassword},
                                                     {"-app", "Demo.Sleeping", "-in", files->in, "-out", files->out},
                                                     {"", c.signal, ready});
    test::ExpectStoppedRun(run, server, c.exitCode, c.text, files->out, files->error);
  }
}

}  // namespace
