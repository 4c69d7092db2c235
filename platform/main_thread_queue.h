// The main-thread queue: how work reaches the main thread, which owns the script engine.
//
// Other threads either queue work without waiting (Queue) or hand it over and wait until
// the main thread has run it (Synchronize). The main thread runs the waiting work when it
// drains the queue (CheckSynchronize, Drain); every loop that waits on the main thread
// drains it, so work handed over from other threads can never deadlock.
//
// The main thread is the thread that called SetMainThread; until then no thread is the
// main thread, and Synchronize from any thread raises instead of waiting forever.
//
// Threads: every function may be called from any thread, except CheckSynchronize and Drain,
// which belong to the main thread. One mutex guards the queue and the completion marks of
// synchronised work; work itself always runs without that mutex held.
#pragma once

#include <exception>
#include <functional>

#include "platform/mutex.h"

namespace velmoran {

using TMainThreadWork = std::function<void()>;

class MainThreadQueue {
public:
  // Makes the calling thread the main thread.
  static void SetMainThread();
  static bool IsMainThread();
  static bool HasMainThread();

  // Appends work to the queue and returns at once, also on the main thread (the work then
  // runs at the next drain, never inside this call). An exception thrown by queued work
  // leaves the drain that runs it; the rest of the queue stays for the next drain.
  static void Queue(TMainThreadWork work);

  // Runs work on the main thread and waits until it has run. On the main thread itself the
  // work runs directly. An exception thrown by the work is raised again in the caller.
  // Raises EAssertionFailed when no main thread is set.
  static void Synchronize(const TMainThreadWork& work);

  // On the main thread: waits up to timeoutMs (0: not at all) for work to arrive, then
  // runs everything that is queued at that moment. Answers whether any work ran.
  // Raises EAssertionFailed when called on another thread.
  static bool CheckSynchronize(int timeoutMs = 0);
  // CheckSynchronize without waiting.
  static void Drain() { CheckSynchronize(0); }
  // Runs the queue until a pass finds it empty (work that queued more work included): each
  // exception of queued work goes to `onError` and the rest runs on. For a teardown, where
  // nothing that a task names may go before every task has run. Answers whether work ran.
  static bool DrainUntilEmpty(const std::function<void(std::exception_ptr)>& onError);

  // The number of work items waiting (diagnostics and tests).
  static size_t PendingCount();

  // While it lives, a function called on the queueing thread after each item was added, for
  // a main thread that blocks elsewhere and must be woken to drain the queue (the debugger's
  // wait for its client). At most one lives at a time: only the main thread waits. It runs
  // without the queue's mutex held and may be called once more shortly after the watch went.
  class TArrivalWatch {
  public:
    explicit TArrivalWatch(std::function<void()> hook);
    ~TArrivalWatch();
    TArrivalWatch(const TArrivalWatch&) = delete;
    TArrivalWatch& operator=(const TArrivalWatch&) = delete;
  };
};

// Holds the mutex for its scope. On the main thread it never blocks on the mutex: while
// another thread holds it, the main thread runs the work handed over meanwhile (waiting at
// most 1 ms at a time), so a holder that waits for the main thread still ends. Work that
// raises there leaves the constructor, the mutex not taken.
class SCOPED_CAPABILITY TMainThreadServingLock {
public:
  explicit TMainThreadServingLock(TMutex& mutex) ACQUIRE(mutex);
  ~TMainThreadServingLock() RELEASE() { fMutex.Unlock(); }
  TMainThreadServingLock(const TMainThreadServingLock&) = delete;
  TMainThreadServingLock& operator=(const TMainThreadServingLock&) = delete;

private:
  TMutex& fMutex;
};

}  // namespace velmoran
