/*
 * Plays the hosting side of a shared-memory command channel: the constructor makes the block and
 * two semaphores that start at 0, and the destructor removes their names. A command travels
 * through Post, which fills the block before raising the command semaphore; Answer then waits on
 * the result semaphore and reads the block back. Each tampering call gives up a semaphore handle
 * or the mapping, which limits what may be called afterwards.
 */
#include "end_to_end/channel_host.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace velmoran::test {

namespace {

// Each area ends where the next begins: 294922 + 2 * 131073 = 557068 is where the meta text
// starts, and 557068 + 2 * 8194 = 573456 is the block's size.
constexpr size_t kCommandAt = 6, kArgsAt = 32776, kResultAt = 294922, kMetaAt = 557068;
constexpr size_t kResultUnits = 131073, kMetaUnits = 8194;

// ASCII texts suffice here; each character is one little-endian unit.
void PutText(uint8_t* at, const std::string& text) {
  // The length is the caller's to keep: arguments have room for (294922 - 32776) / 2 - 1 = 131072
  // characters before the closing zero unit.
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

}  // namespace

THost::THost(mode_t mode, uid_t owner)
    : fName("velmoran-host-" + std::to_string(getpid()) + "-" + std::to_string(sCount++)) {
  const bool given = owner != geteuid();
  const int fd = shm_open(("/" + fName).c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
  EXPECT_GE(fd, 0) << std::strerror(errno);
  // The umask may have taken bits from the mode at creation, 0666 becoming 0644 under 022, so it
  // is set again.
  EXPECT_EQ(fchmod(fd, mode), 0);
  EXPECT_EQ(ftruncate(fd, kChannelBlockSize), 0);
  if (given) EXPECT_EQ(fchown(fd, owner, owner), 0) << std::strerror(errno);
  void* data = mmap(nullptr, kChannelBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  EXPECT_NE(data, MAP_FAILED);
  fBlock = data == MAP_FAILED ? nullptr : static_cast<uint8_t*>(data);
  fCommand = sem_open(("/" + fName + "Command").c_str(), O_CREAT | O_EXCL, mode, 0);
  fResult = sem_open(("/" + fName + "Result").c_str(), O_CREAT | O_EXCL, mode, 0);
  EXPECT_NE(fCommand, SEM_FAILED);
  EXPECT_NE(fResult, SEM_FAILED);
  for (const char* suffix : {"Command", "Result"}) {
    const std::string file = "/dev/shm/sem." + fName + suffix;
    EXPECT_EQ(chmod(file.c_str(), mode), 0) << file;
    if (given) EXPECT_EQ(chown(file.c_str(), owner, owner), 0) << file;
  }
}

THost::~THost() {
  if (fBlock) munmap(fBlock, kChannelBlockSize);
  if (fCommand != SEM_FAILED) sem_close(fCommand);
  if (fResult != SEM_FAILED) sem_close(fResult);
  shm_unlink(("/" + fName).c_str());
  sem_unlink(("/" + fName + "Command").c_str());
  sem_unlink(("/" + fName + "Result").c_str());
}

bool THost::WaitForResult(const std::future<TProcessResult>& run) {
  for (;;) {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 1;
    if (sem_timedwait(fResult, &until) == 0) return true;
    if (errno != ETIMEDOUT && errno != EINTR) return false;
    // The program may have signalled between the timeout and its end, so one last try picks up
    // that signal.
    if (run.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return sem_trywait(fResult) == 0;
  }
}

TAnswer THost::Send(const std::future<TProcessResult>& run, const std::string& command, uint8_t flags,
                    const std::string& args) {
  Post(command, flags, args);
  return Answer(run);
}

void THost::Post(const std::string& command, uint8_t flags, const std::string& args) {
  fBlock[4] = flags;
  // Clearing the status keeps the previous command's status from being read as this one's.
  fBlock[5] = 0;
  PutText(fBlock + kCommandAt, command);
  PutText(fBlock + kArgsAt, args);
  if (fCommand != SEM_FAILED) sem_post(fCommand);
}

void THost::CutSemaphore(const std::string& suffix) {
  sem_t*& semaphore = suffix == "Command" ? fCommand : fResult;
  // The handle goes before the cut, because touching a mapped page beyond the file's end raises
  // SIGBUS. SEM_FAILED then makes Post and the destructor skip it.
  if (semaphore != SEM_FAILED) sem_close(semaphore);
  semaphore = SEM_FAILED;
  const std::string file = "/dev/shm/sem." + fName + suffix;
  const int fd = open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << file;
  EXPECT_EQ(ftruncate(fd, 0), 0);
  close(fd);
}

TAnswer THost::Answer(const std::future<TProcessResult>& run) {
  TAnswer answer;
  answer.signalled = WaitForResult(run);
  answer.status = fBlock[5];
  answer.result = GetText(fBlock + kResultAt, kResultUnits);
  answer.meta = GetText(fBlock + kMetaAt, kMetaUnits);
  return answer;
}

void THost::ShrinkAndSignal(off_t size) {
  munmap(fBlock, kChannelBlockSize);
  // Null keeps the destructor from unmapping twice; Post and Answer need the mapping and must not
  // follow.
  fBlock = nullptr;
  const int fd = shm_open(("/" + fName).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ftruncate(fd, size), 0);
  close(fd);
  sem_post(fCommand);
}

}  // namespace velmoran::test
