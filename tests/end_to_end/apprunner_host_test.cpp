// The program serving a hosting program (-apprunner <channel>) against the sample system:
// this test is the host. It makes the shared block and the two named semaphores itself,
// with the plain POSIX calls a host of its own would use, writes each command into the
// block by the byte layout, signals "<name>Command" and reads the answer after
// "<name>Result".
#include <gtest/gtest.h>

#include <signal.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <string>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "apprunner-password";
constexpr size_t kBlockSize = 573456;
constexpr size_t kCommandAt = 6, kArgsAt = 32776, kResultAt = 294922, kMetaAt = 557068;
constexpr size_t kResultUnits = 131073, kMetaUnits = 8194;
enum : uint8_t { kArgsInMemory = 1, kArgsInFile = 2, kNeedMeta = 4, kNeedResult = 8, kNeedError = 16 };
constexpr uint8_t kWantAll = kNeedMeta | kNeedResult | kNeedError;

// ASCII texts suffice here; each character is one little-endian unit.
void PutText(uint8_t* at, const std::string& text) {
  for (const char c : text) {
    *at++ = static_cast<uint8_t>(c);
    *at++ = 0;
  }
  at[0] = at[1] = 0;
}

std::string GetText(const uint8_t* at, size_t units) {
  std::string text;
  for (size_t i = 0; i < units && (at[2 * i] || at[2 * i + 1]); ++i) text += static_cast<char>(at[2 * i]);
  return text;
}

struct TAnswer {
  bool signalled = false;
  int status = -1;
  std::string result, meta;
};

// The host's side of one channel: created before the program starts, unlinked at the end.
class THost {
public:
  THost() : fName("velmoran-host-" + std::to_string(getpid()) + "-" + std::to_string(sCount++)) {
    const int fd = shm_open(("/" + fName).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(ftruncate(fd, kBlockSize), 0);
    void* data = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    EXPECT_NE(data, MAP_FAILED);
    fBlock = static_cast<uint8_t*>(data);
    fCommand = sem_open(("/" + fName + "Command").c_str(), O_CREAT | O_EXCL, 0600, 0);
    fResult = sem_open(("/" + fName + "Result").c_str(), O_CREAT | O_EXCL, 0600, 0);
    EXPECT_NE(fCommand, SEM_FAILED);
    EXPECT_NE(fResult, SEM_FAILED);
  }
  ~THost() {
    munmap(fBlock, kBlockSize);
    sem_close(fCommand);
    sem_close(fResult);
    shm_unlink(("/" + fName).c_str());
    sem_unlink(("/" + fName + "Command").c_str());
    sem_unlink(("/" + fName + "Result").c_str());
  }
  const std::string& Name() const { return fName; }

  // Waits for the result signal while the program runs; false when it ended without one.
  bool WaitForResult(const std::future<test::TProcessResult>& run) {
    for (;;) {
      timespec until{};
      clock_gettime(CLOCK_REALTIME, &until);
      until.tv_sec += 1;
      if (sem_timedwait(fResult, &until) == 0) return true;
      if (errno != ETIMEDOUT && errno != EINTR) return false;
      if (run.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return sem_trywait(fResult) == 0;
    }
  }

  TAnswer Send(const std::future<test::TProcessResult>& run, const std::string& command, uint8_t flags,
               const std::string& args = "") {
    fBlock[4] = flags;
    fBlock[5] = 0;
    PutText(fBlock + kCommandAt, command);
    PutText(fBlock + kArgsAt, args);
    sem_post(fCommand);
    return Answer(run);
  }

  TAnswer Answer(const std::future<test::TProcessResult>& run) {
    TAnswer answer;
    answer.signalled = WaitForResult(run);
    answer.status = fBlock[5];
    answer.result = GetText(fBlock + kResultAt, kResultUnits);
    answer.meta = GetText(fBlock + kMetaAt, kMetaUnits);
    return answer;
  }

private:
  static inline int sCount = 0;
  std::string fName;
  uint8_t* fBlock = nullptr;
  sem_t* fCommand = SEM_FAILED;
  sem_t* fResult = SEM_FAILED;
};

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

  std::future<test::TProcessResult> Start(const std::string& password, const test::TSignalWhen& signalWhen = {}) {
    const test::TSampleRun sample{fHome.path(), password};
    return std::async(std::launch::async, [this, sample, signalWhen] {
      return test::RunSample(*fServer, sample, {"-apprunner", fHost.Name()}, signalWhen);
    });
  }

  velmoran::testing::TempDir fHome;
  std::unique_ptr<TestServer> fServer;
  THost fHost;
};

}  // namespace

TEST_F(AppRunnerHost, ServesCommandsUntilQuit) {
  auto run = Start(kPassword);

  const TAnswer hello = fHost.Send(run, "Demo.Hello", kArgsInMemory | kWantAll, R"({"count":2,"values":[1,2]})");
  ASSERT_TRUE(hello.signalled);
  EXPECT_EQ(hello.status, 1) << hello.result;
  EXPECT_EQ(hello.result, R"({"app":"Demo.Hello","count":2,"sum":3})");
  EXPECT_EQ(hello.meta, "");

  // Arguments in a file, the application named by its ID; the client deletes the file.
  const std::string argsFile = fHome / "args.json";
  velmoran::testing::WriteFileText(argsFile, R"({"count":1,"values":[5]})");
  const TAnswer fromFile = fHost.Send(run, "5A3E1C0000000000000000000000D001", kArgsInFile | kNeedResult, argsFile);
  ASSERT_TRUE(fromFile.signalled);
  EXPECT_EQ(fromFile.status, 1) << fromFile.result;
  EXPECT_EQ(fromFile.result, R"({"app":"Demo.Hello","count":1,"sum":5})");
  EXPECT_FALSE(std::filesystem::exists(argsFile));

  // A result above 131072 characters comes in a file of its own, which the host deletes.
  const std::string big(140000, 'b');
  velmoran::testing::WriteFileText(argsFile, R"({"count":")" + big + R"(","values":[]})");
  const TAnswer large = fHost.Send(run, "Demo.Hello", kArgsInFile | kWantAll, argsFile);
  ASSERT_TRUE(large.signalled);
  EXPECT_EQ(large.status, 2) << large.result.substr(0, 200);
  EXPECT_TRUE(large.result.ends_with(".~tmp")) << large.result.substr(0, 200);
  EXPECT_EQ(ReadAll(large.result), R"({"app":"Demo.Hello","count":")" + big + R"(","sum":0})");
  std::filesystem::remove(large.result);

  // A raising application: its error, and the loop goes on.
  const TAnswer failing = fHost.Send(run, "Demo.Failing", kArgsInMemory | kWantAll, "{}");
  ASSERT_TRUE(failing.signalled);
  EXPECT_EQ(failing.status, 3);
  EXPECT_NE(failing.result.find("Demo.Failing stops here on purpose."), std::string::npos) << failing.result;

  // A run that nothing can settle any more is answered, not waited for.
  const TAnswer waiting = fHost.Send(run, "Demo.Waiting", kArgsInMemory | kWantAll, "{}");
  ASSERT_TRUE(waiting.signalled);
  EXPECT_EQ(waiting.status, 3);
  EXPECT_EQ(waiting.result, "The promise can never settle: the script has no pending work left");

  // No application of that ID or name: empty outputs.
  const TAnswer unknown = fHost.Send(run, "Demo.Nowhere", kArgsInMemory | kWantAll, "{}");
  ASSERT_TRUE(unknown.signalled);
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.result, "");

  const TAnswer quit = fHost.Send(run, "QUIT", 0);
  ASSERT_TRUE(quit.signalled);
  EXPECT_EQ(quit.status, 5);
  const test::TProcessResult ended = run.get();
  ASSERT_TRUE(ended.started);
  ASSERT_FALSE(ended.timedOut) << ended.output;
  test::ExpectNoFaultReport(ended);
  EXPECT_EQ(ended.exitCode, 0) << ended.errors;
  // Each result is also a line of the standard output.
  EXPECT_NE(ended.output.find("\n{\"app\":\"Demo.Hello\",\"count\":1,\"sum\":5}\n"), std::string::npos);
}

TEST_F(AppRunnerHost, RefusedLoginIsSentToTheHost) {
  auto run = Start("not-the-password");
  const TAnswer answer = fHost.Answer(run);
  ASSERT_TRUE(answer.signalled);
  EXPECT_EQ(answer.status, 3);
  EXPECT_EQ(answer.result, "Failed login to " + test::SampleHost(*fServer) + " with demo/****");
  const test::TProcessResult ended = run.get();
  test::ExpectNoFaultReport(ended);
  EXPECT_EQ(ended.exitCode, 3) << ended.output << ended.errors;
}

// SIGTERM while the program waits for the next command ends the loop: the user is logged out
// and the exit code is 128 + the signal's number.
TEST_F(AppRunnerHost, StopSignalEndsTheLoopAndLogsOut) {
  auto run = Start(kPassword, {R"({"app":"Demo.Hello","count":2,"sum":3})", SIGTERM});
  const TAnswer hello = fHost.Send(run, "Demo.Hello", kArgsInMemory | kWantAll, R"({"count":2,"values":[1,2]})");
  ASSERT_TRUE(hello.signalled);
  EXPECT_EQ(hello.status, 1) << hello.result;
  const test::TProcessResult ended = run.get();
  ASSERT_TRUE(ended.started);
  ASSERT_FALSE(ended.timedOut) << ended.output;
  test::ExpectNoFaultReport(ended);
  EXPECT_EQ(ended.exitCode, 143) << ended.output << ended.errors;
  const std::vector<RequestRecord> requests = fServer->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/logout");
}
