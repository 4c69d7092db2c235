#include "platform/request_cut.h"

#include <atomic>

namespace velmoran {

namespace {

std::atomic<bool> g_cut{false};
std::atomic<int> g_boundMs{0};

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

}  // namespace velmoran
