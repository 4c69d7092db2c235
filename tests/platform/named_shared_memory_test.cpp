// Named shared memory and named semaphores between two openers, as a host and the client
// use them: what one writes the other reads, a semaphore signalled by one is taken by the
// other, and what is missing, too small or badly named is refused with its errno.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/named_semaphore.h"
#include "platform/named_shared_memory.h"

using namespace velmoran;

namespace {

// A name no other test run uses.
std::string UniqueName(const char* what) {
  static std::atomic<int> next{0};
  return std::string("velmoran-test-") + what + "-" + std::to_string(getpid()) + "-" + std::to_string(next++);
}

// Unlinks the objects a test made, also when it fails.
struct TUnlinkAtEnd {
  std::string name;
  ~TUnlinkAtEnd() {
    TNamedSharedMemory::Unlink(name);
    TNamedSemaphore::Unlink(name);
  }
};

int ErrorOf(void (*call)(const std::string&), const std::string& name) {
  try {
    call(name);
  } catch (const ENamedObjectError& e) {
    return e.Code();
  }
  return 0;
}

}  // namespace

TEST(NamedSharedMemory, TwoMappingsShareTheBytes) {
  TUnlinkAtEnd names{UniqueName("shm")};
  TNamedSharedMemory made = TNamedSharedMemory::Create(names.name, 4096);
  TNamedSharedMemory opened = TNamedSharedMemory::Open(names.name, 4096);
  ASSERT_TRUE(opened.IsMapped());
  EXPECT_EQ(opened.Data()[4095], 0) << "a new block is zero";
  made.Data()[4095] = 0x5A;
  opened.Data()[0] = 0xA5;
  EXPECT_EQ(opened.Data()[4095], 0x5A);
  EXPECT_EQ(made.Data()[0], 0xA5);
  struct stat info {};
  ASSERT_EQ(stat(("/dev/shm/" + names.name).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The name goes; the mappings stay.
  EXPECT_TRUE(TNamedSharedMemory::Unlink(names.name));
  EXPECT_FALSE(TNamedSharedMemory::Unlink(names.name));
  EXPECT_EQ(opened.Data()[4095], 0x5A);
}

TEST(NamedSharedMemory, RefusesWhatCannotBeMapped) {
  TUnlinkAtEnd names{UniqueName("small")};
  TNamedSharedMemory small = TNamedSharedMemory::Create(names.name, 100);
  try {
    TNamedSharedMemory::Open(names.name, 101);
    FAIL() << "a block smaller than asked for was mapped";
  } catch (const ENamedObjectError& e) {
    EXPECT_EQ(e.Code(), EINVAL);
    EXPECT_NE(e.Message().find("fewer than the 101"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(ErrorOf([](const std::string& n) { TNamedSharedMemory::Create(n, 100); }, names.name), EEXIST);
  EXPECT_EQ(ErrorOf([](const std::string& n) { TNamedSharedMemory::Open(n, 1); }, UniqueName("missing")), ENOENT);
}

TEST(NamedSharedObjects, BadNamesAreRefused) {
  const std::string cases[] = {"", "a/b", std::string(kMaxSharedObjectName + 1, 'n'), std::string("a\0b", 3)};
  for (const std::string& name : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsValidSharedObjectName(name));
    EXPECT_EQ(ErrorOf([](const std::string& n) { TNamedSharedMemory::Open(n, 1); }, name), EINVAL);
    EXPECT_EQ(ErrorOf([](const std::string& n) { TNamedSemaphore::Open(n); }, name), EINVAL);
  }
  EXPECT_TRUE(IsValidSharedObjectName(std::string(kMaxSharedObjectName, 'n')));
}

TEST(NamedSemaphore, SignalsReachTheOtherOpener) {
  TUnlinkAtEnd names{UniqueName("sem")};
  TNamedSemaphore made = TNamedSemaphore::Create(names.name);
  TNamedSemaphore opened = TNamedSemaphore::Open(names.name);
  EXPECT_FALSE(opened.TryWait()) << "a new semaphore has no signal";
  made.Signal();
  opened.Wait();
  EXPECT_FALSE(made.TryWait());
  // Reset takes every signal there is.
  made.Signal();
  made.Signal();
  opened.Reset();
  EXPECT_FALSE(made.TryWait());
  EXPECT_EQ(ErrorOf([](const std::string& n) { TNamedSemaphore::Open(n); }, UniqueName("missing")), ENOENT);
  EXPECT_EQ(ErrorOf([](const std::string& n) { TNamedSemaphore::Create(n); }, names.name), EEXIST);
}
