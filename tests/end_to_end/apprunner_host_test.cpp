// The program serving a hosting program (-apprunner <channel>) against the sample system:
// this test is the host (end_to_end/channel_host.h).
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>

#include "end_to_end/channel_host.h"
#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "apprunner-password";
using test::kArgsInFile;
using test::kArgsInMemory;
using test::kNeedError;
using test::kNeedResult;
using test::kWantAll;
using test::TAnswer;
using test::THost;

std::string ReadAll(const std::string& path) { return velmoran::testing::ReadFileText(path); }

class AppRunnerHost : public ::testing::Test {
protected:
  void SetUp() override {
#ifndef VELMORAN_END_TO_END
    GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
    ServerOptions options;
    options.store = true;
    fServer = std::make_unique<TestServer>(options);
    LoadSample(*fServer, {kPassword, false});
  }

  std::future<test::TProcessResult> Start(const std::string& password, const test::TSignalWhen& signalWhen = {},
                                          const std::vector<std::string>& moreSwitches = {}) {
    const test::TSampleRun sample{fHome.path(), password};
    std::vector<std::string> switches{"-apprunner", fHost.Name()};
    switches.insert(switches.end(), moreSwitches.begin(), moreSwitches.end());
    return std::async(std::launch::async, [this, sample, signalWhen, switches] {
      return test::RunSample(*fServer, sample, switches, signalWhen);
    });
  }

  velmoran::testing::TempDir fHome;
  std::unique_ptr<TestServer> fServer;
  THost fHost;
};

}  // namespace

TEST_F(AppRunnerHost, ServesCommandsUntilQuit) {
  // The generic application runs without an application to run and fails: that failure is
  // written to the error file all the same.
  const std::string out = fHome / "res.json";
  auto run = Start(kPassword, {}, {"-out", out});

  const TAnswer hello = fHost.Send(run, kHelloAppID, kArgsInMemory | kWantAll, R"({"count":2,"values":[1,2]})");
  ASSERT_TRUE(hello.signalled);
  EXPECT_EQ(hello.status, 1) << hello.result;
  EXPECT_EQ(hello.result, R"({"app":"Demo.Hello","count":2,"sum":3})");
  EXPECT_EQ(hello.meta, "");

  // Arguments in a file; the client deletes the file.
  const std::string argsFile = fHome / "args.json";
  velmoran::testing::WriteFileText(argsFile, R"({"count":1,"values":[5]})");
  const TAnswer fromFile = fHost.Send(run, kHelloAppID, kArgsInFile | kNeedResult, argsFile);
  ASSERT_TRUE(fromFile.signalled);
  EXPECT_EQ(fromFile.status, 1) << fromFile.result;
  EXPECT_EQ(fromFile.result, R"({"app":"Demo.Hello","count":1,"sum":5})");
  EXPECT_FALSE(std::filesystem::exists(argsFile));

  // A result above 131072 characters comes in a file of its own, which the host deletes.
  const std::string big(140000, 'b');
  velmoran::testing::WriteFileText(argsFile, R"({"count":")" + big + R"(","values":[]})");
  const TAnswer large = fHost.Send(run, kHelloAppID, kArgsInFile | kWantAll, argsFile);
  ASSERT_TRUE(large.signalled);
  EXPECT_EQ(large.status, 2) << large.result.substr(0, 200);
  EXPECT_TRUE(large.result.ends_with(".~tmp")) << large.result.substr(0, 200);
  EXPECT_EQ(ReadAll(large.result), R"({"app":"Demo.Hello","count":")" + big + R"(","sum":0})");
  std::filesystem::remove(large.result);

  // A raising application: its error, and the loop goes on.
  const TAnswer failing = fHost.Send(run, kFailingAppID, kArgsInMemory | kWantAll, "{}");
  ASSERT_TRUE(failing.signalled);
  EXPECT_EQ(failing.status, 3);
  EXPECT_NE(failing.result.find("Demo.Failing stops here on purpose."), std::string::npos) << failing.result;

  // A run that nothing can settle any more is answered, not waited for.
  const TAnswer waiting = fHost.Send(run, kWaitingAppID, kArgsInMemory | kWantAll, "{}");
  ASSERT_TRUE(waiting.signalled);
  EXPECT_EQ(waiting.status, 3);
  EXPECT_EQ(waiting.result, "The promise can never settle: the script has no pending work left");

  // A command names its application by ID only: a name, even one of an application, and an
  // ID of none answer empty outputs and run nothing.
  for (const char* command : {"Demo.Hello", "Demo.Nowhere", "5A3E1C0000000000000000000000DFFF"}) {
    SCOPED_TRACE(command);
    const TAnswer unknown = fHost.Send(run, command, kArgsInMemory | kWantAll, R"({"count":1,"values":[7]})");
    ASSERT_TRUE(unknown.signalled);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.result, "");
    EXPECT_EQ(unknown.meta, "");
  }

  const TAnswer quit = fHost.Send(run, "QUIT", 0);
  ASSERT_TRUE(quit.signalled);
  EXPECT_EQ(quit.status, 5);
  const test::TProcessResult ended = run.get();
  ASSERT_TRUE(ended.started);
  ASSERT_FALSE(ended.timedOut) << ended.output;
  test::ExpectNoFaultReport(ended);
  EXPECT_EQ(ended.exitCode, 0) << ended.errors;
  // Each result is also a line of the standard output; the commands that named no
  // application ran nothing.
  EXPECT_NE(ended.output.find("\n{\"app\":\"Demo.Hello\",\"count\":1,\"sum\":5}\n"), std::string::npos);
  EXPECT_EQ(ended.output.find("\"sum\":7"), std::string::npos) << ended.output;
  EXPECT_TRUE(std::filesystem::exists(fHome / "res.error"));
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Only to the host: with -out given no error file is written for it.
TEST_F(AppRunnerHost, RefusedLoginIsSentToTheHost) {
  auto run = Start("not-the-password", {}, {"-out", fHome / "res.json"});
  const TAnswer answer = fHost.Answer(run);
  ASSERT_TRUE(answer.signalled);
  EXPECT_EQ(answer.status, 3);
  EXPECT_EQ(answer.result, "Failed login to " + test::SampleHost(*fServer) + " with demo/****");
  const test::TProcessResult ended = run.get();
  test::ExpectNoFaultReport(ended);
  EXPECT_EQ(ended.exitCode, 3) << ended.output << ended.errors;
  EXPECT_NE(ended.output.find("Failed login to "), std::string::npos) << ended.output;  // logged
  EXPECT_FALSE(std::filesystem::exists(fHome / "res.error"));
}

// SIGTERM while the program waits for the next command ends the loop: the user is logged out
// and the exit code is 128 + the signal's number. The signal goes once the host has read the
// answer (the program marks its block as ended when it exits).
TEST_F(AppRunnerHost, StopSignalEndsTheLoopAndLogsOut) {
  std::atomic<bool> answered{false};
  auto run = Start(kPassword,
                   {R"({"app":"Demo.Hello","count":2,"sum":3})", SIGTERM, [&answered] { return answered.load(); }});
  const TAnswer hello = fHost.Send(run, kHelloAppID, kArgsInMemory | kWantAll, R"({"count":2,"values":[1,2]})");
  answered = true;
  ASSERT_TRUE(hello.signalled);
  EXPECT_EQ(hello.status, 1) << hello.result;
  const test::TProcessResult ended = run.get();
  ASSERT_TRUE(ended.started);
  ASSERT_FALSE(ended.timedOut) << ended.output;
  test::ExpectNoFaultReport(ended);
  EXPECT_EQ(ended.exitCode, 143) << ended.output << ended.errors;
  const std::vector<RequestRecord> requests = fServer->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/logout") << ended.output << ended.errors;
}

// A stop while a command runs answers it with the stop's text, whether its application waits
// on a timer or runs a script that never yields; SIGHUP stops the program as SIGTERM does.
TEST_F(AppRunnerHost, AStopDuringACommandAnswersItWithTheStopsText) {
  const struct {
    int signal;
    const char* args;
    const char* stopAt;
    const char* text;
  } cases[] = {
      {SIGINT, R"({"spin":true})", "Demo.Ticking: spinning", "The run was stopped by SIGINT (Ctrl-C)."},
      {SIGHUP, "{}", "Demo.Ticking: ticking", "The run was stopped by SIGHUP."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    THost host;
    const test::TSampleRun sample{fHome.path(), kPassword};
    auto run = std::async(std::launch::async, [&] {
      return test::RunSample(*fServer, sample, {"-apprunner", host.Name()}, {c.stopAt, c.signal});
    });
    const TAnswer answer = host.Send(run, kTickingAppID, kArgsInMemory | kNeedResult | kNeedError, c.args);
    EXPECT_EQ(answer.status, 3) << answer.result;
    EXPECT_EQ(answer.result, c.text);
    const test::TProcessResult ended = run.get();
    ASSERT_FALSE(ended.timedOut) << ended.output;
    test::ExpectNoFaultReport(ended);
    EXPECT_EQ(ended.exitCode, 128 + c.signal) << ended.output << ended.errors;
    const std::vector<RequestRecord> requests = fServer->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, "/logout");
  }
}

// A stop while the login is under way (the server holds its answer to the request after
// "/login") answers the host's first command with the stop's text, as a failed login would be
// answered; the session the login opened is logged out last.
TEST_F(AppRunnerHost, AStopDuringTheLoginAnswersTheFirstCommandWithTheStopsText) {
  fServer->HoldRequest("/license/server/info", 1, 60000);
  const auto held = [this] {
    for (const RequestRecord& request : fServer->Requests())
      if (request.path == "/license/server/info") return true;
    return false;
  };
  auto run = Start(kPassword, {"", SIGTERM, held});
  const TAnswer answer = fHost.Send(run, kHelloAppID, kArgsInMemory | kWantAll, R"({"count":2,"values":[1,2]})");
  ASSERT_TRUE(answer.signalled);
  EXPECT_EQ(answer.status, 3) << answer.result;
  EXPECT_EQ(answer.result, "The run was stopped by SIGTERM.");
  const test::TProcessResult ended = run.get();
  ASSERT_FALSE(ended.timedOut) << ended.output;
  test::ExpectNoFaultReport(ended);
  EXPECT_EQ(ended.exitCode, 143) << ended.output << ended.errors;
  const std::vector<RequestRecord> requests = fServer->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/logout");
}
