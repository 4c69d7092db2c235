// Ctrl-C, SIGTERM and SIGHUP during a run: the program stops the application, writes the
// error file, logs the user out and exits with 128 + the signal's number, writing nothing to
// standard error, whatever the run waits on and whenever the signal comes. Demo.Ticking idles
// on a timer until it is stopped, or spins in a script that never yields; Demo.Sleeping waits
// ten minutes on one timer, a wait that only the signal can end; Demo.Stopping spins inside a
// timer's or an immediate's callback or a promise continuation, or waits for the server's answer.
// The server may also keep back its answer to any request of the login and of the
// application's loading: the stop ends the run the same way, and no request that was not yet
// written when it came reaches the server, but the logout.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "end_to_end/stopped_run.h"
#include "platform/request_cut.h"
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

// How many requests to the path the server has received.
size_t Count(const std::vector<RequestRecord>& requests, const std::string& path) {
  return static_cast<size_t>(
      std::count_if(requests.begin(), requests.end(), [&](const RequestRecord& r) { return r.path == path; }));
}

// Whether the server has received `nth` requests to the path.
bool Asked(const TestServer& server, const std::string& path, size_t nth = 1) {
  return Count(server.Requests(), path) >= nth;
}

// The paths of the requests, one a line (for a failure's message).
std::string Paths(const std::vector<RequestRecord>& requests) {
  std::string text;
  for (const RequestRecord& request : requests) text += request.path + "\n";
  return text;
}

// How often `part` occurs in `text`.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The signals of a table's rows in turn, with their exit codes and texts.
struct TStop {
  int signal;
  int exitCode;
  const char* text;
};
constexpr TStop kStops[] = {{SIGINT, 130, "The run was stopped by SIGINT (Ctrl-C)."},
                            {SIGTERM, 143, "The run was stopped by SIGTERM."},
                            {SIGHUP, 129, "The run was stopped by SIGHUP."}};

// How many runs of a table go at once: each is a program of its own against a server of its
// own, and the signal comes when the run has come where the row wants it, whatever the
// machine's load.
constexpr size_t kRunsAtOnce = 4;

// One run that a signal stops, against a server of its own.
struct TStopRun {
  std::unique_ptr<TestServer> server = test::StartSampleServer({kPassword});
  std::unique_ptr<test::TAppRun> files = test::NewAppRun();
  test::TProcessResult process;
  // From the moment `held` answered true to the run's end.
  std::chrono::steady_clock::duration heldToEnd{};

  // Runs `app` with the arguments (JSON); the signal comes once the output holds `stopAt`
  // and, when given, `held` answers true.
  void Run(const std::string& app, const std::string& arguments, const std::string& stopAt, int signal,
           const std::function<bool()>& held = nullptr) {
    velmoran::testing::WriteFileText(files->in, arguments);
    std::chrono::steady_clock::time_point heldAt = std::chrono::steady_clock::now();
    const auto ready = [&] {
      if (held && !held()) return false;
      heldAt = std::chrono::steady_clock::now();
      return true;
    };
    process = test::RunSample(*server, {files->home.path(), kPassword},
                              {"-app", app, "-in", files->in, "-out", files->out}, {stopAt, signal, ready});
    heldToEnd = std::chrono::steady_clock::now() - heldAt;
  }

  // Demo.Sleeping, stopped once the server holds (for holdMs) its answer to the nth request to
  // the path, or its reply to the nth connection's handshake when the path is empty.
  void RunHeld(const std::string& path, size_t nth, int signal, int holdMs = 60000) {
    if (path.empty())
      server->HoldHandshake(static_cast<int>(nth), holdMs);
    else
      server->HoldRequest(path, static_cast<int>(nth), holdMs);
    Run("Demo.Sleeping", R"({"ms":600000})", "", signal,
        [&] { return path.empty() ? server->Handshakes().size() >= nth : Asked(*server, path, nth); });
  }
};

// Makes `count` runs, kRunsAtOnce at a time; `run` runs the one of an index.
std::vector<std::unique_ptr<TStopRun>> RunAtOnce(size_t count, const std::function<void(TStopRun&, size_t)>& run) {
  std::vector<std::unique_ptr<TStopRun>> runs;
  for (size_t i = 0; i < count; ++i) runs.push_back(std::make_unique<TStopRun>());
  for (size_t first = 0; first < count; first += kRunsAtOnce) {
    std::vector<std::future<void>> going;
    for (size_t i = first; i < std::min(count, first + kRunsAtOnce); ++i)
      going.push_back(std::async(std::launch::async, [&, i] { run(*runs[i], i); }));
    for (auto& one : going) one.get();
  }
  return runs;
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
  const auto runs = RunAtOnce(std::size(cases), [&](TStopRun& run, size_t i) {
    const auto& c = cases[i];
    std::function<bool()> held = nullptr;
    if (c.heldPath) {
      run.server->HoldRequest(c.heldPath, 1, 60000);
      held = [&run, path = c.heldPath] { return Asked(*run.server, path); };
    }
    run.Run(c.app, c.arguments, c.stopAt, c.signal, held);
  });
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(std::string(c.app) + ": " + c.text + " " + c.arguments);
    const TStopRun& run = *runs[i];
    // From the held request on: not the minute of the held answer, nor the stop's grace of ten
    // seconds (after which the process ends without waiting for what is left).
    if (c.heldPath) EXPECT_LT(run.heldToEnd, std::chrono::seconds(9));
    test::ExpectStoppedRun(run.process, *run.server, c.exitCode, c.text, run.files->out, run.files->error);
  }
}

// A stop while the server holds its answer to a request of the login or of the application's
// loading (the application's records, modules and files; /record/read comes several times):
// the run ends as the stop, whichever layer the wait it cut passed its error through, and the
// user is logged out last, on a new connection (the held one still waits).
TEST(StopSignals, AStopWhileTheApplicationLoadsEndsTheRunAsAStop) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const struct {
    const char* path;
    size_t nth;
    const char* what;
  } held[] = {
      {"/license/server/info", 1, "right after the login: the login's own failure path logs out"},
      {"/record/read", 1, "the data classes, beside the engine's set-up"},
      {"/dataclass/metadata", 1, "the classes' metadata"},
      {"/record/read", 2, "the localizations"},
      {"/record/read", 5, "the launcher's record"},
      {"/storage/read", 1, "the storages"},
      {"/document/files", 1, "the launcher's files"},
      {"/document/file", 1, "the launcher's first file"},
      {"/generator/read", 1, "the generators"},
      {"/record/get", 1, "the generic application"},
      {"/document/files", 2, "the generic application's files"},
      {"/document/file", 2, "the generic application's file"},
      {"/record/read", 6, "the application's record"},
      {"/document/files", 3, "the application's files"},
      {"/document/file", 4, "the application's second file"},
  };
  const size_t count = std::size(held);
  const auto runs = RunAtOnce(count, [&](TStopRun& run, size_t i) {
    run.RunHeld(held[i].path, held[i].nth, kStops[i % std::size(kStops)].signal);
  });
  for (size_t i = 0; i < count; ++i) {
    const TStop& stop = kStops[i % std::size(kStops)];
    SCOPED_TRACE(std::string("held: ") + held[i].path + " #" + std::to_string(held[i].nth) + " (" + held[i].what +
                 "), " + stop.text);
    const TStopRun& run = *runs[i];
    const std::vector<RequestRecord> requests = run.server->Requests();
    // The request was held, not one of the same path before it.
    EXPECT_GE(Count(requests, held[i].path), held[i].nth) << Paths(requests);
    EXPECT_LT(run.heldToEnd, std::chrono::seconds(9));
    test::ExpectStoppedRun(run.process, *run.server, stop.exitCode, stop.text, run.files->out, run.files->error);
    EXPECT_EQ(Count(requests, "/logout"), 1u) << Paths(requests);
    // No failure of its own is logged besides the stop (an error of a script or of the
    // set-up that the stop cut short, a logout that found no connection).
    EXPECT_EQ(Occurrences(run.process.output, "ERROR: "), 1u) << run.process.output;
  }
}

// A stop while the connection's handshake waits for its reply: the login that would follow it
// is never written, so the server hears no "/login" (and no logout is owed).
TEST(StopSignals, AStopBeforeTheLoginKeepsItFromTheServer) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto runs = RunAtOnce(2, [](TStopRun& run, size_t i) { run.RunHeld("", 1, kStops[i].signal); });
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(kStops[i].text);
    const TStopRun& run = *runs[i];
    ASSERT_FALSE(run.process.timedOut);
    ExpectNoFaultReport(run.process);
    EXPECT_EQ(run.process.exitCode, kStops[i].exitCode) << run.process.output << run.process.errors;
    EXPECT_EQ(run.process.errors, "");
    EXPECT_EQ(run.files->Error(), kBom + std::string(kStops[i].text));
    EXPECT_LT(run.heldToEnd, std::chrono::seconds(9));
    EXPECT_EQ(run.server->Handshakes().size(), 1u);
    EXPECT_EQ(Paths(run.server->Requests()), "");
  }
}

// A stop while the login's answer is on its way: the answer is still read when it comes within
// the stop's bound, and the session it opened is logged out, once and last. An answer that
// takes longer is not waited for: the run ends within the bound, and no logout can be sent.
TEST(StopSignals, AStopWhileTheLoginIsAnsweredLetsTheAnswerComeThenLogsOut) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const int holdMs[] = {1500, 60000};
  const auto runs =
      RunAtOnce(2, [&](TStopRun& run, size_t i) { run.RunHeld("/login", 1, kStops[i].signal, holdMs[i]); });
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("the login answered after " + std::to_string(holdMs[i]) + " ms");
    const TStopRun& run = *runs[i];
    const std::vector<RequestRecord> requests = run.server->Requests();
    EXPECT_LT(run.heldToEnd, std::chrono::seconds(9));
    if (holdMs[i] < kStopLogoutBoundMs) {
      test::ExpectStoppedRun(run.process, *run.server, kStops[i].exitCode, kStops[i].text, run.files->out,
                             run.files->error);
      EXPECT_EQ(Count(requests, "/logout"), 1u) << Paths(requests);
      continue;
    }
    ASSERT_FALSE(run.process.timedOut);
    ExpectNoFaultReport(run.process);
    EXPECT_EQ(run.process.exitCode, kStops[i].exitCode) << run.process.output << run.process.errors;
    EXPECT_EQ(run.process.errors, "");
    EXPECT_EQ(run.files->Error(), kBom + std::string(kStops[i].text));
    EXPECT_EQ(Paths(requests), "/login\n");
  }
}

// An application that ends the program itself (os.halt) and then returns, or waits: the
// program ends with the code 0, the user logged in and out once (the halt's logout; the
// program's own finds the session logged out and sends nothing, where it would log in again
// only to log out), and nothing the halt left queued runs after the session is gone.
TEST(StopSignals, AnApplicationThatHaltsEndsTheProgramCleanly) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  for (const char* on : {"halt", "haltAndWait"}) {
    SCOPED_TRACE(on);
    const auto server = test::StartSampleServer({kPassword});
    const auto run = test::RunSampleApp(*server, kPassword, "Demo.Stopping", std::string(R"({"on":")") + on + "\"}");
    test::ExpectEnded(*run, 0);
    const std::vector<RequestRecord> requests = server->Requests();
    ASSERT_FALSE(requests.empty());
    if (std::string(on) == "halt")
      EXPECT_EQ(run->Result(), kBom + std::string(R"({"app":"Demo.Stopping","halted":true})"));
    EXPECT_EQ(requests.back().path, "/logout") << Paths(requests);
    EXPECT_EQ(Count(requests, "/logout"), 1u) << Paths(requests);
    EXPECT_EQ(Count(requests, "/login"), 1u) << Paths(requests);
  }
}

}  // namespace
