// TSessionCache<T>: one lazily built object of the session (a list, a class, the server
// information), built once and kept until the session releases it at logout.
//
// Get builds the object on the first call under the cache's own lock; a build that
// answers null caches nothing, so the next call tries again. Other threads asking at the
// same time wait for the one build. The main thread never blocks on the lock: while
// another thread builds it drains the main thread's queue, so a build that hands work to
// the main thread (a script call, a synchronised event) cannot deadlock with it.
//
// An object that reaches itself through the session while it is being filled (the
// session's class list loading its classes) is built in two steps: `make` creates it,
// `complete` fills it. While `complete` runs, the building thread's own Get and Peek
// answer the object under construction; when `complete` raises, the object is kept as it
// is (a list whose opening failed stays cached) and the failure reaches the caller.
//
// Threads: fLock guards fValue and fBuilding; the build runs under it. fBuilder (the
// thread running `complete`, none otherwise) is atomic: a thread only compares it with
// itself.
#pragma once

#include <atomic>
#include <thread>
#include <utility>

#include "common/base/smart_pointer.h"
#include "platform/main_thread_queue.h"
#include "platform/mutex.h"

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
    return Get(std::forward<Build>(build), [](T&) {});
  }
  // The kept object, or the one `make` creates and `complete` fills now (kept unless
  // null, also when `complete` raises).
  template <class Make, class Complete>
  RefPtr<T> Get(Make&& make, Complete&& complete) {
    if (BuildingHere()) return fBuilding;
    TMainThreadServingLock lock(fLock);
    if (!fValue) {
      RefPtr<T> value = std::forward<Make>(make)();
      // Kept before it is filled: an object whose filling raises (a list whose opening
      // fails) stays, and the next call answers it as it is.
      fValue = value;
      if (value) {
        TBuilding building(*this, value);
        std::forward<Complete>(complete)(*value);
      }
    }
    return fValue;
  }
  // The kept object without building it; null when none.
  RefPtr<T> Peek() {
    if (BuildingHere()) return fBuilding;
    TMainThreadServingLock lock(fLock);
    return fValue;
  }
  // Hands the kept object over and leaves the cache empty (the next Get builds again).
  RefPtr<T> Take() {
    TMainThreadServingLock lock(fLock);
    return std::exchange(fValue, RefPtr<T>());
  }

private:
  // Marks the object under construction for the building thread's own calls.
  class TBuilding {
  public:
    TBuilding(TSessionCache& cache, const RefPtr<T>& value) : fCache(cache) {
      fCache.fBuilding = value;
      fCache.fBuilder = std::this_thread::get_id();
    }
    ~TBuilding() {
      fCache.fBuilder = std::thread::id();
      fCache.fBuilding = RefPtr<T>();
    }
    TBuilding(const TBuilding&) = delete;
    TBuilding& operator=(const TBuilding&) = delete;

  private:
    TSessionCache& fCache;
  };

  bool BuildingHere() const { return fBuilder.load() == std::this_thread::get_id(); }

  TMutex fLock;
  RefPtr<T> fValue GUARDED_BY(fLock);
  // Written under fLock by the building thread, which alone reads it without the lock
  // (BuildingHere), while it holds fLock.
  RefPtr<T> fBuilding;
  std::atomic<std::thread::id> fBuilder{};
};

}  // namespace velmoran
