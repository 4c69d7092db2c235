// TMutex and TMutexLock: std::mutex and its scoped lock as the thread-safety analysis sees
// them (platform/thread_annotations.h). libstdc++'s std::mutex carries no capability, so a
// member GUARDED_BY one could not be checked; these carry it and add nothing else.
// TSharedMutex with TSharedMutexLock (exclusive) and TSharedMutexReadLock (shared) do the
// same for std::shared_mutex.
//
// TMutexLock holds its mutex from its construction to its destruction, except between an
// Unlock and the next Lock. Its waits release the mutex while they wait on a
// std::condition_variable and hold it again when they return, as the condition variable's
// own waits do; a predicate that reads guarded members says so with REQUIRES(the mutex)
// after its parameter list.
//
// Threads: a TMutex may be locked from any thread; a TMutexLock belongs to the thread that
// made it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "platform/thread_annotations.h"

namespace velmoran {

class CAPABILITY("mutex") TMutex {
public:
  TMutex() = default;
  TMutex(const TMutex&) = delete;
  TMutex& operator=(const TMutex&) = delete;

  void Lock() ACQUIRE() { fMutex.lock(); }
  void Unlock() RELEASE() { fMutex.unlock(); }
  bool TryLock() TRY_ACQUIRE(true) { return fMutex.try_lock(); }
  // Tells the analysis that the calling thread holds the mutex, where the holder is out of
  // its sight (the mutex was taken before a callback that ends here). It checks nothing at
  // run time: the thread that holds a TMutex is not recorded.
  void AssertHeld() const ASSERT_CAPABILITY(this) {}

private:
  friend class TMutexLock;
  std::mutex fMutex;
};

class SCOPED_CAPABILITY TMutexLock {
public:
  explicit TMutexLock(TMutex& mutex) ACQUIRE(mutex) : fLock(mutex.fMutex) {}
  ~TMutexLock() RELEASE() {}
  TMutexLock(const TMutexLock&) = delete;
  TMutexLock& operator=(const TMutexLock&) = delete;

  // Leaves the mutex before the scope ends (and takes it again).
  void Unlock() RELEASE() { fLock.unlock(); }
  void Lock() ACQUIRE() { fLock.lock(); }

  void Wait(std::condition_variable& condition) { condition.wait(fLock); }
  template <class Predicate>
  void Wait(std::condition_variable& condition, Predicate ready) {
    condition.wait(fLock, std::move(ready));
  }
  // Answer false when the time passed with the predicate still false.
  template <class Rep, class Period, class Predicate>
  bool WaitFor(std::condition_variable& condition, const std::chrono::duration<Rep, Period>& time,
               Predicate ready) {
    return condition.wait_for(fLock, time, std::move(ready));
  }
  template <class Clock, class Duration, class Predicate>
  bool WaitUntil(std::condition_variable& condition,
                 const std::chrono::time_point<Clock, Duration>& deadline, Predicate ready) {
    return condition.wait_until(fLock, deadline, std::move(ready));
  }
  // Without a predicate: answers whether the time passed (a wake-up may be spurious).
  template <class Rep, class Period>
  std::cv_status WaitFor(std::condition_variable& condition,
                         const std::chrono::duration<Rep, Period>& time) {
    return condition.wait_for(fLock, time);
  }
  template <class Clock, class Duration>
  std::cv_status WaitUntil(std::condition_variable& condition,
                           const std::chrono::time_point<Clock, Duration>& deadline) {
    return condition.wait_until(fLock, deadline);
  }

private:
  std::unique_lock<std::mutex> fLock;
};

class CAPABILITY("shared mutex") TSharedMutex {
public:
  TSharedMutex() = default;
  TSharedMutex(const TSharedMutex&) = delete;
  TSharedMutex& operator=(const TSharedMutex&) = delete;

  void Lock() ACQUIRE() { fMutex.lock(); }
  void Unlock() RELEASE() { fMutex.unlock(); }
  void LockShared() ACQUIRE_SHARED() { fMutex.lock_shared(); }
  void UnlockShared() RELEASE_SHARED() { fMutex.unlock_shared(); }

private:
  std::shared_mutex fMutex;
};

class SCOPED_CAPABILITY TSharedMutexLock {
public:
  explicit TSharedMutexLock(TSharedMutex& mutex) ACQUIRE(mutex) : fMutex(mutex) { fMutex.Lock(); }
  ~TSharedMutexLock() RELEASE() { fMutex.Unlock(); }
  TSharedMutexLock(const TSharedMutexLock&) = delete;
  TSharedMutexLock& operator=(const TSharedMutexLock&) = delete;

private:
  TSharedMutex& fMutex;
};

class SCOPED_CAPABILITY TSharedMutexReadLock {
public:
  explicit TSharedMutexReadLock(TSharedMutex& mutex) ACQUIRE_SHARED(mutex) : fMutex(mutex) {
    fMutex.LockShared();
  }
  ~TSharedMutexReadLock() RELEASE() { fMutex.UnlockShared(); }
  TSharedMutexReadLock(const TSharedMutexReadLock&) = delete;
  TSharedMutexReadLock& operator=(const TSharedMutexReadLock&) = delete;

private:
  TSharedMutex& fMutex;
};

}  // namespace velmoran
