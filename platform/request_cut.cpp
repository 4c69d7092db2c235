#include "platform/request_cut.h"

#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <set>

namespace velmoran {

namespace {

std::atomic<bool> g_cut{false};
std::atomic<int> g_boundMs{0};

// The sockets waited on, each as often as threads wait on it.
std::mutex g_waitsLock;
std::multiset<int> g_waits;

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void CutRequestsShort() noexcept { g_cut.store(true); }

bool RequestsCutShort() noexcept { return g_cut.load() && g_boundMs.load() == 0; }

void AllowBoundedRequests(int boundMs) noexcept { g_boundMs.store(boundMs > 0 ? boundMs : 1); }

int RequestBoundMs() noexcept { return g_boundMs.load(); }

int BoundedWaitMs(int waitMs) noexcept {
  const int bound = g_boundMs.load();
  if (bound <= 0) return waitMs;
  return waitMs > 0 && waitMs < bound ? waitMs : bound;
}

void CutWaitingRequests() noexcept {
  if (!RequestsCutShort()) return;
  std::lock_guard lock(g_waitsLock);
  // A socket in the set is still open: its wait leaves the set before the socket is closed.
  for (const int fd : g_waits) ::shutdown(fd, SHUT_RDWR);
}

TRequestWait::TRequestWait(int fd) : fFd(fd) {
  std::lock_guard lock(g_waitsLock);
  g_waits.insert(fFd);
}

TRequestWait::~TRequestWait() {
  std::lock_guard lock(g_waitsLock);
  g_waits.erase(g_waits.find(fFd));
}

}  // namespace velmoran
