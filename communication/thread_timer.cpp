#include "communication/thread_timer.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/main_thread_queue.h"

namespace velmoran {

// The worker of a timer ("Timer"): what a timer and its worker share, and the routine the
// worker thread runs; see the header for who may touch what.
struct TTimerThread {
  // Re-entered by its holder, so it carries no capability for the compiler's thread-safety
  // analysis, which has no re-entrant one.
  std::recursive_mutex mutex;
  std::condition_variable_any wake;  // ends a sleep early when the worker is let go
  TThreadTimer* owner = nullptr;     // guarded by mutex; null once the timer let go
  bool terminated = false;           // guarded by mutex
  TThreadPriority priority = TThreadPriority::tpIdle;

  static void Execute(std::shared_ptr<TTimerThread> self);
};

namespace {

std::atomic<int> gRunningWorkers{0};

int NiceValue(TThreadPriority priority) {
  switch (priority) {
    case TThreadPriority::tpIdle: return 19;
    case TThreadPriority::tpLowest: return 10;
    case TThreadPriority::tpLower: return 5;
    default: return 0;  // raising the priority needs privileges the client does not have
  }
}

void ApplyPriority(TThreadPriority priority) {
  int nice = NiceValue(priority);
  if (nice != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
}

}  // namespace

void TTimerThread::Execute(std::shared_ptr<TTimerThread> self) {
  pthread_setname_np(pthread_self(), "Timer");
  ApplyPriority(self->priority);
  const auto sleep = std::chrono::milliseconds(TThreadTimer::kCheckInterval);
  for (;;) {
    std::unique_lock lock(self->mutex);
    if (!self->owner || self->terminated) break;
    self->owner->_intervalElapsed.store(0);
    const uint32_t interval = self->owner->_interval.load();
    bool due = false;
    while (!due) {
      if (self->wake.wait_for(lock, sleep, [&] { return self->terminated; })) break;
      if (!self->owner) break;
      due = self->owner->_intervalElapsed.fetch_add(TThreadTimer::kCheckInterval) + TThreadTimer::kCheckInterval >=
            interval;
    }
    if (!due) break;  // let go or asked to end while counting
    try {
      self->owner->Timer(self, lock);
    } catch (...) {
      // A failing callback does not end the timer; the next interval starts as usual.
    }
  }
  gRunningWorkers.fetch_sub(1);
}

TThreadTimer::TThreadTimer() = default;

TThreadTimer::~TThreadTimer() {
  // Let the worker go first: from then on no tick can reach this object.
  _enabled.store(false);
  ReleaseWorker();
  _onTimer = nullptr;
}

void TThreadTimer::SetEnabled(bool value) {
  if (_enabled.load() == value) return;
  _enabled.store(value);
  UpdateTimer();
}

void TThreadTimer::SetInterval(uint32_t milliseconds) {
  if (_interval.load() == milliseconds) return;
  _interval.store(milliseconds);
  UpdateTimer();
}

void TThreadTimer::SetThreadPriority(TThreadPriority value) {
  if (_threadPriority.load() == value) return;
  _threadPriority.store(value);
  UpdateTimer();
}

int TThreadTimer::RunningWorkers() { return gRunningWorkers.load(); }

void TThreadTimer::Timer(const std::shared_ptr<TTimerThread>& worker, std::unique_lock<std::recursive_mutex>& lock) {
  if (!_enabled.load()) return;
  // From here on this object may be disabled or freed by the thread that owns it: only the
  // shared state is touched. The tick holds its own reference to that state, so it stays
  // valid however long it waits in the queue, and finds no owner once the timer has let go.
  lock.unlock();
  MainThreadQueue::Synchronize([worker] {
    std::lock_guard hold(worker->mutex);
    TThreadTimer* timer = worker->owner;
    if (!timer || !timer->_enabled.load()) return;
    TThreadTimerCallback callback = timer->_onTimer;
    if (callback) callback(timer);  // may disable or free `timer`; not touched afterwards
  });
}

void TThreadTimer::UpdateTimer() {
  if (_interval.load() != 0 && _enabled.load()) {
    if (_timerThread) return;
    auto state = std::make_shared<TTimerThread>();
    state->owner = this;
    state->priority = _threadPriority.load();
    gRunningWorkers.fetch_add(1);
    try {
      std::thread(TTimerThread::Execute, state).detach();
    } catch (...) {
      gRunningWorkers.fetch_sub(1);
      throw;
    }
    _timerThread = std::move(state);
    return;
  }
  ReleaseWorker();
}

void TThreadTimer::ReleaseWorker() {
  std::shared_ptr<TTimerThread> worker = std::move(_timerThread);
  if (!worker) return;
  {
    // Recursive: the main thread already holds it when a callback disables its own timer.
    std::lock_guard lock(worker->mutex);
    worker->owner = nullptr;
    worker->terminated = true;
  }
  worker->wake.notify_all();
}

}  // namespace velmoran
