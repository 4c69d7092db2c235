// The program serving a host that does what no host should (-apprunner <channel>): objects
// that others may open or that belong to another user are refused with exit code 4 and the
// reason, a block shrunk after a command ends the loop instead of the process, arguments
// that are no JSON are answered with the reader's reason, and the start logs no error of
// the generic application's run without "app".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <future>
#include <string>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "hostile-host-password";
constexpr size_t kBlockSize = 573456;
constexpr size_t kCommandAt = 6, kArgsAt = 32776, kResultAt = 294922;
constexpr size_t kResultUnits = 131073;
constexpr uint8_t kArgsInMemory = 1, kNeedResult = 8, kNeedError = 16;
constexpr uid_t kNobody = 65534;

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

// The three objects of a channel made with the mode and given to `owner` (changing the
// owner needs root); unlinked at the end.
class THostileHost {
public:
  explicit THostileHost(mode_t mode, uid_t owner = geteuid())
      : fName("velmoran-hostile-" + std::to_string(getpid()) + "-" + std::to_string(sCount++)) {
    EXPECT_TRUE(Make(mode, owner)) << std::strerror(errno);
  }
  ~THostileHost() {
    if (fBlock) munmap(fBlock, kBlockSize);
    if (fCommand != SEM_FAILED) sem_close(fCommand);
    if (fResult != SEM_FAILED) sem_close(fResult);
    shm_unlink(("/" + fName).c_str());
    sem_unlink(("/" + fName + "Command").c_str());
    sem_unlink(("/" + fName + "Result").c_str());
  }
  const std::string& Name() const { return fName; }

  // Maps the block and opens the semaphores (objects of this user only).
  void Attach() {
    const int fd = shm_open(("/" + fName).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    void* data = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(data, MAP_FAILED);
    fBlock = static_cast<uint8_t*>(data);
    fCommand = sem_open(("/" + fName + "Command").c_str(), 0);
    fResult = sem_open(("/" + fName + "Result").c_str(), 0);
    ASSERT_NE(fCommand, SEM_FAILED);
    ASSERT_NE(fResult, SEM_FAILED);
  }

  // Sends the command; the status and the result text, status -1 when the program ended
  // without an answer.
  std::pair<int, std::string> Send(const std::future<test::TProcessResult>& run, const std::string& command,
                                   uint8_t flags, const std::string& args) {
    fBlock[4] = flags;
    fBlock[5] = 0;
    PutText(fBlock + kCommandAt, command);
    PutText(fBlock + kArgsAt, args);
    sem_post(fCommand);
    if (!WaitForResult(run)) return {-1, ""};
    return {fBlock[5], GetText(fBlock + kResultAt, kResultUnits)};
  }

  // Shrinks the block to `size` bytes and signals a command.
  void ShrinkAndSignal(off_t size) {
    munmap(fBlock, kBlockSize);
    fBlock = nullptr;
    const int fd = shm_open(("/" + fName).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, size), 0);
    close(fd);
    sem_post(fCommand);
  }

private:
  bool Make(mode_t mode, uid_t owner) const {
    const int fd = shm_open(("/" + fName).c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd < 0) return false;
    const bool made = fchmod(fd, mode) == 0 && ftruncate(fd, kBlockSize) == 0 &&
                      (owner == geteuid() || fchown(fd, owner, owner) == 0);
    close(fd);
    for (const char* suffix : {"Command", "Result"}) {
      sem_t* semaphore = sem_open(("/" + fName + suffix).c_str(), O_CREAT | O_EXCL, mode, 0U);
      if (semaphore == SEM_FAILED) return false;
      sem_close(semaphore);
      const std::string file = "/dev/shm/sem." + fName + suffix;
      if (chmod(file.c_str(), mode) != 0 || (owner != geteuid() && chown(file.c_str(), owner, owner) != 0))
        return false;
    }
    return made;
  }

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

  static inline int sCount = 0;
  std::string fName;
  uint8_t* fBlock = nullptr;
  sem_t* fCommand = SEM_FAILED;
  sem_t* fResult = SEM_FAILED;
};

class AppRunnerHostileHost : public ::testing::Test {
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

  std::future<test::TProcessResult> Start(const std::string& channel) {
    const test::TSampleRun sample{fHome.path(), kPassword};
    return std::async(std::launch::async,
                      [this, sample, channel] { return test::RunSample(*fServer, sample, {"-apprunner", channel}); });
  }

  // A run that the program refuses at once: exit code 4 and the reason in its output.
  void ExpectRefused(const THostileHost& host, const std::string& reason) {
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
  THostileHost host(0666);
  ExpectRefused(host, "The shared memory \"" + host.Name() +
                          "\" is open to other users (mode 0666); it must be mode 0600");
}

TEST_F(AppRunnerHostileHost, ObjectsOfAnotherUserAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "making objects of another user needs root";
  THostileHost host(0600, kNobody);
  ExpectRefused(host, "The shared memory \"" + host.Name() + "\" belongs to another user (uid 65534)");
}

// Arguments that are no JSON are answered with the reason, whether or not the host asked
// for errors; the loop goes on. The start logs no error of the generic application.
TEST_F(AppRunnerHostileHost, ArgumentsThatAreNoJsonAreAnsweredWithTheReason) {
  THostileHost host(0600);
  host.Attach();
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
    const auto [status, result] = host.Send(run, "Demo.Hello", c.flags, c.args);
    EXPECT_EQ(status, 3) << result;
    EXPECT_EQ(result, "The command's arguments are no JSON: " + c.reason);
  }
  const auto [status, result] = host.Send(run, "Demo.Hello", kArgsInMemory | kNeedResult, R"({"count":1,"values":[4]})");
  EXPECT_EQ(status, 1) << result;
  EXPECT_EQ(result, R"({"app":"Demo.Hello","count":1,"sum":4})");
  EXPECT_EQ(host.Send(run, "quit", 0, "").first, 5);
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
  THostileHost host(0600);
  host.Attach();
  auto run = Start(host.Name());
  const auto [status, result] = host.Send(run, "Demo.Hello", kArgsInMemory | kNeedResult, R"({"count":1,"values":[4]})");
  ASSERT_EQ(status, 1) << result;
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
