// A shared block or semaphore that a host made is used only when it is the user's own and
// closed to everyone else; a block keeps serving through its descriptor when its maker
// shrinks it, and a semaphore its maker shrinks gives an error, never a fault.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "platform/named_semaphore.h"
#include "platform/named_shared_memory.h"
#include "platform/private_shared_object.h"

using namespace velmoran;

namespace {

constexpr uid_t kNobody = 65534;

std::string UniqueName(const char* what) {
  static std::atomic<int> next{0};
  return std::string("velmoran-private-") + what + "-" + std::to_string(getpid()) + "-" + std::to_string(next++);
}

struct TUnlinkAtEnd {
  std::string name;
  ~TUnlinkAtEnd() {
    TNamedSharedMemory::Unlink(name);
    TNamedSemaphore::Unlink(name);
  }
};

// The message of the refusal of the call; "" when it did not refuse.
std::string Refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const ENamedObjectNotPrivate& e) {
    EXPECT_EQ(e.Code(), EPERM);
    return e.Message();
  }
  return "";
}

// Makes a block of `size` bytes and a semaphore, both named `name`, with the mode, the
// plain way a host would.
void MakeObjects(const std::string& name, mode_t mode) {
  const int fd = shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fchmod(fd, mode), 0);
  EXPECT_EQ(ftruncate(fd, 4096), 0);
  close(fd);
  sem_t* semaphore = sem_open(("/" + name).c_str(), O_CREAT | O_EXCL, mode, 0U);
  ASSERT_NE(semaphore, SEM_FAILED);
  sem_close(semaphore);
  EXPECT_EQ(chmod(("/dev/shm/sem." + name).c_str(), mode), 0);
}

}  // namespace

TEST(PrivateSharedObject, ObjectsOpenToOthersAreRefused) {
  struct TCase {
    mode_t mode;
    const char* why;  // "" when the objects are used
  } cases[] = {
      {0600, ""},
      {0666, "is open to other users (mode 0666); it must be mode 0600"},
      {0640, "is open to other users (mode 0640); it must be mode 0600"},
      {0602, "is open to other users (mode 0602); it must be mode 0600"},
  };
  for (const TCase& c : cases) {
    TUnlinkAtEnd names{UniqueName("mode")};
    MakeObjects(names.name, c.mode);
    const std::string block = Refusal([&] { TNamedSharedMemory::Open(names.name, 4096); });
    const std::string semaphore = Refusal([&] { TNamedSemaphore::Open(names.name); });
    if (*c.why == '\0') {
      EXPECT_EQ(block, "");
      EXPECT_EQ(semaphore, "");
      continue;
    }
    EXPECT_EQ(block, "The shared memory \"" + names.name + "\" " + c.why);
    EXPECT_EQ(semaphore, "The semaphore \"" + names.name + "\" " + c.why);
  }
}

TEST(PrivateSharedObject, ObjectsOfAnotherUserAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "making objects of another user needs root";
  TUnlinkAtEnd names{UniqueName("owner")};
  // The other user makes them, mode 0600, in a process of its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    const int fd = shm_open(("/" + names.name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ftruncate(fd, 4096) != 0) _exit(3);
    sem_t* semaphore = sem_open(("/" + names.name).c_str(), O_CREAT | O_EXCL, 0600, 0U);
    _exit(semaphore == SEM_FAILED ? 4 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string why = "\" belongs to another user (uid 65534), not to this one (uid 0)";
  EXPECT_EQ(Refusal([&] { TNamedSharedMemory::Open(names.name, 4096); }), "The shared memory \"" + names.name + why);
  EXPECT_EQ(Refusal([&] { TNamedSemaphore::Open(names.name); }), "The semaphore \"" + names.name + why);
}

// Reads and writes go through the descriptor: a block its maker shrank gives short reads and
// refused writes, never a fault.
TEST(PrivateSharedObject, AShrunkBlockIsReadAndWrittenWithoutAFault) {
  TUnlinkAtEnd names{UniqueName("shrink")};
  TNamedSharedMemory made = TNamedSharedMemory::Create(names.name, 8192);
  TNamedSharedMemory opened = TNamedSharedMemory::Open(names.name, 8192);
  EXPECT_EQ(opened.CurrentSize(), 8192);
  ASSERT_TRUE(opened.WriteAt(8190, "ab", 2));
  EXPECT_EQ(made.Data()[8190], 'a');
  made.Data()[10] = 'z';
  char got[2] = {};
  ASSERT_TRUE(opened.ReadAt(10, got, 1));
  EXPECT_EQ(got[0], 'z');

  const int fd = shm_open(("/" + names.name).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 100), 0);
  close(fd);
  EXPECT_EQ(opened.CurrentSize(), 100);
  struct TCase {
    size_t offset, size;
    bool fits;
  } cases[] = {{0, 100, true}, {99, 1, true}, {99, 2, false}, {100, 1, false}, {8190, 2, false}};
  for (const TCase& c : cases) {
    std::string buffer(c.size, '\0');
    EXPECT_EQ(opened.ReadAt(c.offset, buffer.data(), c.size), c.fits) << c.offset << "+" << c.size;
    EXPECT_EQ(opened.WriteAt(c.offset, buffer.data(), c.size), c.fits) << c.offset << "+" << c.size;
  }
  EXPECT_EQ(opened.CurrentSize(), 100) << "a refused write does not grow the block";
  opened.Close();
  EXPECT_EQ(opened.CurrentSize(), -1);
}

namespace {

// What the call raised: the errno and the message; {0, ""} when it raised nothing.
std::pair<int, std::string> Failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const ENamedObjectError& e) {
    return {e.Code(), e.Message()};
  }
  return {0, ""};
}

void Truncate(const std::string& file, off_t size) {
  const int fd = open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << file;
  EXPECT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

void Ignore(int) {}

// Whether the thread sleeps (state "S" of its stat: in the system's wait).
bool Sleeps(pid_t thread) {
  const std::string path = "/proc/self/task/" + std::to_string(thread) + "/stat";
  std::string text(512, '\0');
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const ssize_t n = read(fd, text.data(), text.size());
  close(fd);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  const size_t name = text.rfind(')');
  return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S';
}

// Starts `wait` on a thread of its own and returns once the thread sleeps in it.
std::thread SleepingWaiter(std::function<void()> wait) {
  std::atomic<pid_t> id{0};
  std::thread waiter([&id, wait = std::move(wait)] {
    id = gettid();
    wait();
  });
  while (id.load() == 0) std::this_thread::yield();
  const pid_t thread = id.load();
  while (!Sleeps(thread)) std::this_thread::yield();
  return waiter;
}

}  // namespace

// A waiter on an opened semaphore wakes for its maker's signal, as sem_wait would.
TEST(PrivateSharedObject, AWaiterOnAnOpenedSemaphoreWakesForItsMakersSignal) {
  TUnlinkAtEnd names{UniqueName("wake")};
  TNamedSemaphore made = TNamedSemaphore::Create(names.name);
  TNamedSemaphore opened = TNamedSemaphore::Open(names.name);
  for (int round = 0; round < 3; ++round) {
    std::thread waiter = SleepingWaiter([&] { opened.Wait(); });
    made.Signal();
    waiter.join();
    EXPECT_FALSE(opened.TryWait()) << "one signal, one wait";
  }
}

// The maker cuts the semaphore's object: every use raises the reason, a wait under way
// included once a signal interrupts it, where the C library would fault or end the process.
TEST(PrivateSharedObject, ASemaphoreItsMakerCutGivesAnErrorNotAFault) {
  TUnlinkAtEnd names{UniqueName("cut")};
  TNamedSemaphore made = TNamedSemaphore::Create(names.name);
  TNamedSemaphore opened = TNamedSemaphore::Open(names.name);
  struct sigaction action = {}, before = {};
  action.sa_handler = &Ignore;
  action.sa_flags = SA_RESTART;  // as the program's stop signals: the wait is restarted
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &action, &before), 0);
  std::pair<int, std::string> waited;
  // Cut once the waiter sleeps in the system's wait (its word is not touched from then on).
  std::thread waiter = SleepingWaiter([&] { waited = Failure([&] { opened.Wait(); }); });
  Truncate("/dev/shm/sem." + names.name, 0);
  // Interrupted, the wait looks at the object again.
  pthread_kill(waiter.native_handle(), SIGUSR2);
  waiter.join();
  sigaction(SIGUSR2, &before, nullptr);
  const std::string why = "The semaphore \"" + names.name + "\" was cut to 0 bytes by its maker; it holds no semaphore any more";
  EXPECT_EQ(waited.first, EFAULT);
  EXPECT_EQ(waited.second, why);
  for (const auto& call : std::vector<std::function<void()>>{[&] { opened.Signal(); }, [&] { opened.TryWait(); },
                                                             [&] { opened.Wait(); }, [&] { opened.Reset(); }})
    EXPECT_EQ(Failure(call), std::make_pair(EFAULT, why));
}
