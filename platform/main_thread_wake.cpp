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
  errno = saved;
}

bool AwaitMainThreadWake(int timeoutMs) {
  pollfd fd = {MainThreadWakeDescriptor(), POLLIN, 0};
  return ::poll(&fd, 1, timeoutMs) > 0;
}

void ClearMainThreadWake() {
  const int fd = g_descriptor.load();
  if (fd < 0) return;
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
}

}  // namespace velmoran
