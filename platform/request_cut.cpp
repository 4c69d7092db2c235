#include "platform/request_cut.h"

#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>

#include "platform/mutex.h"

namespace velmoran {

namespace {

std::atomic<bool> g_cut{false};
// When the stop came, in milliseconds of the monotonic clock.
std::atomic<int64_t> g_cutAtMs{0};
// The bound of the waits let go on past the stop has passed (CutOverdueWaits).
std::atomic<bool> g_overdue{false};

// The waits under way.
TMutex g_waitsLock;
std::set<const TRequestWait*> g_waits GUARDED_BY(g_waitsLock);

// The scopes of the calling thread.
thread_local int t_pastStop = 0;
thread_local int t_answerPastStop = 0;

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int64_t>::is_always_lock_free, "set from a signal handler");

int64_t MonotonicMs() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The time left of the bound that started with the stop; 0 when it has passed.
int LeftOfStopBoundMs() noexcept {
  if (g_overdue.load()) return 0;
  const int64_t left = g_cutAtMs.load() + kStopLogoutBoundMs - MonotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

template <typename Pick>
void ShutWaits(Pick pick) noexcept {
  TMutexLock lock(g_waitsLock);
  // A socket in the set is still open: its wait leaves the set before the socket is closed.
  for (const TRequestWait* wait : g_waits)
    if (pick(*wait)) ::shutdown(wait->Fd(), SHUT_RDWR);
}

}  // namespace

void CutRequestsShort() noexcept {
  // The time first: whoever sees the cut sees when it came.
  if (!g_cut.load()) g_cutAtMs.store(MonotonicMs());
  g_cut.store(true);
}

bool RequestsCutShort() noexcept {
  if (!g_cut.load() || t_pastStop > 0) return false;
  if (t_answerPastStop > 0) return LeftOfStopBoundMs() == 0;
  return true;
}

int BoundedWaitMs(int waitMs) noexcept {
  if (!g_cut.load()) return waitMs;
  int bound = 0;
  if (t_pastStop > 0)
    bound = kStopLogoutBoundMs;
  else if (t_answerPastStop > 0)
    bound = std::max(LeftOfStopBoundMs(), 1);
  else
    return waitMs;
  return waitMs > 0 && waitMs < bound ? waitMs : bound;
}

void CutWaitingRequests() noexcept {
  if (!g_cut.load()) return;
  ShutWaits([](const TRequestWait& wait) { return !wait.PastStop(); });
}

void CutOverdueWaits() noexcept {
  if (!g_cut.load()) return;
  g_overdue.store(true);
  // A wait that began after the stop has its own bound.
  ShutWaits([](const TRequestWait& wait) { return wait.PastStop() && wait.BeganBeforeStop(); });
}

TRequestWait::TRequestWait(int fd)
    : fFd(fd), fPastStop(t_pastStop > 0 || t_answerPastStop > 0), fBeganBeforeStop(!g_cut.load()) {
  TMutexLock lock(g_waitsLock);
  g_waits.insert(this);
}

TRequestWait::~TRequestWait() {
  TMutexLock lock(g_waitsLock);
  g_waits.erase(this);
}

TRequestsPastStop::TRequestsPastStop() noexcept { ++t_pastStop; }
TRequestsPastStop::~TRequestsPastStop() { --t_pastStop; }

TAnswerPastStop::TAnswerPastStop() noexcept { ++t_answerPastStop; }
TAnswerPastStop::~TAnswerPastStop() { --t_answerPastStop; }

}  // namespace velmoran
