// The program serving a host that does what no host should (-apprunner <channel>): objects
// that others may open or that belong to another user are refused with exit code 4 and the
// reason, a block or a semaphore cut after a command ends the loop instead of the process, arguments
// that are no JSON are answered with the reader's reason, and the start logs no error of
// the generic application's run without "app".
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <string>

#include "end_to_end/channel_host.h"
#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "hostile-host-password";
constexpr uid_t kNobody = 65534;
using test::kArgsInMemory;
using test::kNeedError;
using test::kNeedResult;
using test::THost;

class AppRunnerHostileHost : public ::testing::Test {
protected:
  void SetUp() override {
#ifndef VELMORAN_END_TO_END
    GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
    fServer = test::StartSampleServer({kPassword});
  }

  std::future<test::TProcessResult> Start(const std::string& channel, const test::TSignalWhen& signalWhen = {}) {
    const test::TSampleRun sample{fHome.path(), kPassword};
    return std::async(std::launch::async, [this, sample, channel, signalWhen] {
      return test::RunSample(*fServer, sample, {"-apprunner", channel}, signalWhen);
    });
  }

  // A run that the program refuses at once: exit code 4 and the reason in its output.
  void ExpectRefused(const THost& host, const std::string& reason) {
    const test::TProcessResult ended = Start(host.Name()).get();
    ASSERT_TRUE(ended.started);
    ASSERT_FALSE(ended.timedOut) << ended.output;
    test::ExpectNoFaultReport(ended);
    EXPECT_EQ(ended.exitCode, 4) << ended.output;
    EXPECT_NE(ended.output.find(reason), std::string::npos) << ended.output;
  }

  velmoran::testing::TempDir fHome;
  std::unique_ptr<TestServer> fServer;
};

}  // namespace

TEST_F(AppRunnerHostileHost, ObjectsOpenToOthersAreRefused) {
  THost host(0666);
  ExpectRefused(host, "The shared memory \"" + host.Name() +
                          "\" is open to other users (mode 0666); it must be mode 0600");
}

TEST_F(AppRunnerHostileHost, ObjectsOfAnotherUserAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "making objects of another user needs root";
  THost host(0600, kNobody);
  ExpectRefused(host, "The shared memory \"" + host.Name() + "\" belongs to another user (uid 65534)");
}

// Arguments that are no JSON are answered with the reason, whether or not the host asked
// for errors; the loop goes on. The start logs no error of the generic application.
TEST_F(AppRunnerHostileHost, ArgumentsThatAreNoJsonAreAnsweredWithTheReason) {
  THost host;
  auto run = Start(host.Name());
  struct TCase {
    std::string args;
    uint8_t flags;
    std::string reason;
  } cases[] = {
      {"{not json", kArgsInMemory | kNeedResult | kNeedError, "Missing a name for object member. (at offset 1)"},
      {"{not json", kArgsInMemory | kNeedResult, "Missing a name for object member. (at offset 1)"},
      {std::string(120000, '['), kArgsInMemory | kNeedResult | kNeedError,
       "The values nest deeper than 512 levels. (at offset 512)"},
  };
  for (const TCase& c : cases) {
    const test::TAnswer answer = host.Send(run, kHelloAppID, c.flags, c.args);
    EXPECT_EQ(answer.status, 3) << answer.result;
    EXPECT_EQ(answer.result, "The command's arguments are no JSON: " + c.reason);
  }
  const test::TAnswer hello = host.Send(run, kHelloAppID, kArgsInMemory | kNeedResult, R"({"count":1,"values":[4]})");
  EXPECT_EQ(hello.status, 1) << hello.result;
  EXPECT_EQ(hello.result, R"({"app":"Demo.Hello","count":1,"sum":4})");
  EXPECT_EQ(host.Send(run, "quit", 0).status, 5);
  const test::TProcessResult ended = run.get();
  ASSERT_FALSE(ended.timedOut) << ended.output;
  test::ExpectNoFaultReport(ended);
  EXPECT_EQ(ended.exitCode, 0) << ended.output;
  EXPECT_EQ(ended.output.find("names no application to run"), std::string::npos) << ended.output;
  EXPECT_EQ(ended.output.find("Uncaught"), std::string::npos) << ended.output;
}

// After a command the host shrinks the block and signals: the program ends the loop with the
// reason, logs out and exits by itself.
TEST_F(AppRunnerHostileHost, AShrunkBlockEndsTheLoopNotTheProgram) {
  THost host;
  auto run = Start(host.Name());
  const test::TAnswer hello = host.Send(run, kHelloAppID, kArgsInMemory | kNeedResult, R"({"count":1,"values":[4]})");
  ASSERT_EQ(hello.status, 1) << hello.result;
  host.ShrinkAndSignal(0);
  const test::TProcessResult ended = run.get();
  ASSERT_FALSE(ended.timedOut) << ended.output;
  test::ExpectNoFaultReport(ended);
  EXPECT_EQ(ended.signal, 0) << ended.output;
  EXPECT_EQ(ended.exitCode, 0) << ended.output;
  EXPECT_NE(ended.output.find("The shared memory \"" + host.Name() +
                              "\" of the command channel holds 0 bytes, fewer than its 573456: no more commands are "
                              "served."),
            std::string::npos)
      << ended.output;
  const std::vector<RequestRecord> requests = fServer->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/logout");
}

// The host cuts a semaphore of the channel: the result semaphore, then sends a command; or
// the command semaphore while the program waits on it, then stops the program with SIGTERM.
// Either ends the loop with the reason, never the process by a fault; the user is logged out.
TEST_F(AppRunnerHostileHost, ACutSemaphoreEndsTheLoopNotTheProgram) {
  const struct {
    const char* cut;
    int exitCodes[2];  // a stop may find the loop ended already
  } cases[] = {{"Result", {0, 0}}, {"Command", {143, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    THost host;
    std::atomic<bool> cut{false};
    const bool stops = std::string(c.cut) == "Command";
    auto run = Start(host.Name(), stops ? test::TSignalWhen{"\"app\":\"Demo.Hello\"", SIGTERM, [&] { return cut.load(); }}
                                        : test::TSignalWhen{});
    const test::TAnswer hello =
        host.Send(run, kHelloAppID, kArgsInMemory | kNeedResult, R"({"count":1,"values":[4]})");
    ASSERT_EQ(hello.status, 1) << hello.result;
    if (stops) {
      // Back in its wait for the next command, most likely, when the host cuts.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      host.CutSemaphore(c.cut);
      cut = true;
    } else {
      host.CutSemaphore(c.cut);
      host.Post(kHelloAppID, kArgsInMemory | kNeedResult, R"({"count":1,"values":[5]})");
    }
    const test::TProcessResult ended = run.get();
    ASSERT_FALSE(ended.timedOut) << ended.output;
    test::ExpectNoFaultReport(ended);
    EXPECT_EQ(ended.signal, 0) << ended.output;
    EXPECT_TRUE(ended.exitCode == c.exitCodes[0] || ended.exitCode == c.exitCodes[1]) << ended.exitCode << ended.output;
    EXPECT_NE(ended.output.find("The semaphore \"" + host.Name() + c.cut +
                                "\" was cut to 0 bytes by its maker; it holds no semaphore any more"),
              std::string::npos)
        << ended.output;
    const std::vector<RequestRecord> requests = fServer->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, "/logout");
  }
}
