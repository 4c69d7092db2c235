// Ctrl-C, SIGTERM and SIGHUP during a run: the program stops the application, writes the
// error file, logs the user out and exits with 128 + the signal's number, writing nothing to
// standard error, whatever the run waits on and whenever the signal comes. Demo.Ticking idles
// on a timer until it is stopped, or spins in a script that never yields; Demo.Sleeping waits
// ten minutes on one timer, a wait that only the signal can end; Demo.Stopping spins inside a
// timer's or an immediate's callback or a promise continuation, or waits for the server's answer.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "end_to_end/stopped_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "stop-signal-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";
constexpr const char kHeldPath[] = "/generator/next";
constexpr const char kHeldAsyncPath[] = "/record/query/select";

// Whether the server has received a request to the path.
bool Asked(const TestServer& server, const std::string& path) {
  for (const RequestRecord& request : server.Requests())
    if (request.path == path) return true;
  return false;
}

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
    // The server keeps back a minute its answer to this request (the main thread's or a task's).
    const char* heldPath = nullptr;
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
      {"Demo.Sleeping", SIGHUP, 129, "The run was stopped by SIGHUP.", R"({"ms":600000})", "Demo.Sleeping: sleeping"},
      // A script that never yields inside a callback of the engine's loop.
      {"Demo.Stopping", SIGINT, 130, "The run was stopped by SIGINT (Ctrl-C).", R"({"on":"interval"})",
       "Demo.Stopping: interval"},
      {"Demo.Stopping", SIGTERM, 143, "The run was stopped by SIGTERM.", R"({"on":"interval"})",
       "Demo.Stopping: interval"},
      {"Demo.Stopping", SIGHUP, 129, "The run was stopped by SIGHUP.", R"({"on":"interval"})",
       "Demo.Stopping: interval"},
      {"Demo.Stopping", SIGTERM, 143, "The run was stopped by SIGTERM.", R"({"on":"continuation"})",
       "Demo.Stopping: continuation"},
      {"Demo.Stopping", SIGINT, 130, "The run was stopped by SIGINT (Ctrl-C).", R"({"on":"immediate"})",
       "Demo.Stopping: immediate"},
      {"Demo.Stopping", SIGHUP, 129, "The run was stopped by SIGHUP.", R"({"on":"immediate"})",
       "Demo.Stopping: immediate"},
      // The wait for the server's answer ends at once; the logout goes on a new connection.
      {"Demo.Stopping", SIGINT, 130, "The run was stopped by SIGINT (Ctrl-C).", R"({"on":"server"})",
       "Demo.Stopping: server", kHeldPath},
      {"Demo.Stopping", SIGTERM, 143, "The run was stopped by SIGTERM.", R"({"on":"server"})",
       "Demo.Stopping: server", kHeldPath},
      // A task of the pool waits for the server: its wait ends at once as well.
      {"Demo.Stopping", SIGINT, 130, "The run was stopped by SIGINT (Ctrl-C).", R"({"on":"serverAsync"})",
       "Demo.Stopping: serverAsync", kHeldAsyncPath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.app) + ": " + c.text + " " + c.arguments);
    const auto sample = test::StartSampleServer({kPassword});
    TestServer& server = *sample;
    const auto files = test::NewAppRun();
    velmoran::testing::WriteFileText(files->in, c.arguments);
    std::function<bool()> ready = nullptr;
    std::chrono::steady_clock::time_point asked;  // when the held request reached the server
    if (c.heldPath) {
      Reply held;
      held.delayMs = 60000;
      server.PushReply(c.heldPath, held);
      ready = [&server, &asked, path = c.heldPath] {
        if (!Asked(server, path)) return false;
        asked = std::chrono::steady_clock::now();
        return true;
      };
    }
    const test::TProcessResult run = test::RunSample(server, {files->home.path(), kPassword},
                                                     {"-app", c.app, "-in", files->in, "-out", files->out},
                                                     {c.stopAt, c.signal, ready});
    // From the held request on: not the minute of the held answer, nor the stop's grace of ten
    // seconds (after which the process ends without waiting for what is left).
    if (c.heldPath) EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(9));
    test::ExpectStoppedRun(run, server, c.exitCode, c.text, files->out, files->error);
  }
}

// An application that ends the program itself (os.halt) and then returns, or waits: the
// program ends with the code 0, the user logged out once, and nothing the halt left queued
// runs after the session is gone.
TEST(StopSignals, AnApplicationThatHaltsEndsTheProgramCleanly) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  for (const char* on : {"halt", "haltAndWait"}) {
    SCOPED_TRACE(on);
    const auto run = test::RunSampleApp(*server, kPassword, "Demo.Stopping", std::string(R"({"on":")") + on + "\"}");
    test::ExpectEnded(*run, 0);
    const std::vector<RequestRecord> requests = server->Requests();
    ASSERT_FALSE(requests.empty());
    if (std::string(on) == "halt") {
      EXPECT_EQ(run->Result(), kBom + std::string(R"({"app":"Demo.Stopping","halted":true})"));
      EXPECT_EQ(requests.back().path, "/logout");
    } else {
      // The halt's own logout; the program's logout after it logs in again first.
      EXPECT_NE(std::find_if(requests.begin(), requests.end(), [](const RequestRecord& r) { return r.path == "/logout"; }),
                requests.end());
    }
  }
}

}  // namespace
