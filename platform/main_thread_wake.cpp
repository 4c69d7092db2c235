#include "platform/main_thread_wake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/exception.h"

namespace velmoran {

namespace {

std::atomic<int> g_descriptor{-1};
// Set after each write to the descriptor and taken by the clear, which reads only when it was
// set: most rounds of a waiting loop are woken by something else, and need no call then. A
// clear that comes between a wake's write and its flag leaves the descriptor readable for
// one more round; no wake is lost.
std::atomic<bool> g_written{false};

}  // namespace

int MainThreadWakeDescriptor() {
  static const int descriptor = [] {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    VELMORAN_ASSERT(fd >= 0, "Cannot create the main thread's wake descriptor");
    g_descriptor.store(fd);
    return fd;
  }();
  return descriptor;
}

void WakeMainThread() {
  const int fd = g_descriptor.load();
  if (fd < 0) return;
  const int saved = errno;
  const uint64_t one = 1;
  // A full counter (never in practice) is readable as well: a failed write loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
  g_written.store(true);
  errno = saved;
}

bool AwaitMainThreadWake(int timeoutMs) {
  pollfd fd = {MainThreadWakeDescriptor(), POLLIN, 0};
  return ::poll(&fd, 1, timeoutMs) > 0;
}

void ClearMainThreadWake() {
  const int fd = g_descriptor.load();
  if (fd < 0 || !g_written.exchange(false)) return;
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
}

}  // namespace velmoran
