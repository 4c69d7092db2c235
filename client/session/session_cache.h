// TSessionCache<T>: one lazily built object of the session (a list, a class, the server
// information), built once and kept until the session releases it at logout.
//
// Get builds the object on the first call under the cache's own lock; a build that
// answers null caches nothing, so the next call tries again. Other threads asking at the
// same time wait for the one build. The main thread never blocks on the lock: while
// another thread builds it drains the main thread's queue, so a build that hands work to
// the main thread (a script call, a synchronised event) cannot deadlock with it.
//
// Threads: fLock guards fValue; the build runs under it.
#pragma once

#include <mutex>
#include <utility>

#include "common/base/smart_pointer.h"
#include "platform/main_thread_queue.h"

namespace velmoran {

template <class T>
class TSessionCache {
public:
  TSessionCache() = default;
  TSessionCache(const TSessionCache&) = delete;
  TSessionCache& operator=(const TSessionCache&) = delete;

  // The kept object, or the one `build` makes now (kept unless null).
  template <class Build>
  RefPtr<T> Get(Build&& build) {
    std::unique_lock<std::mutex> lock(fLock, std::defer_lock);
    Acquire(lock);
    if (!fValue) fValue = std::forward<Build>(build)();
    return fValue;
  }
  // The kept object without building it; null when none.
  RefPtr<T> Peek() {
    std::unique_lock<std::mutex> lock(fLock, std::defer_lock);
    Acquire(lock);
    return fValue;
  }
  // Hands the kept object over and leaves the cache empty (the next Get builds again).
  RefPtr<T> Take() {
    std::unique_lock<std::mutex> lock(fLock, std::defer_lock);
    Acquire(lock);
    return std::exchange(fValue, RefPtr<T>());
  }

private:
  static void Acquire(std::unique_lock<std::mutex>& lock) {
    if (!MainThreadQueue::IsMainThread()) {
      lock.lock();
      return;
    }
    // Waits in steps of at most 1 ms, running the work other threads hand over meanwhile.
    while (!lock.try_lock()) MainThreadQueue::CheckSynchronize(1);
  }

  std::mutex fLock;
  RefPtr<T> fValue;
};

}  // namespace velmoran
