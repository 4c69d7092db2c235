#include "platform/main_thread_queue.h"
#include "platform/main_thread_queue_state.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "platform/exception.h"
#include "platform/main_thread_wake.h"

namespace velmoran {

namespace main_thread_queue_detail {

State& TheState() {
  static State* state = new State;  // never destroyed: threads may still use it at exit
  return *state;
}

}  // namespace main_thread_queue_detail

using main_thread_queue_detail::Item;
using main_thread_queue_detail::State;
using main_thread_queue_detail::SyncMark;
using main_thread_queue_detail::TheState;

namespace {

// Adds an item; answers the arrival hook to call once the lock is left.
std::function<void()> Add(State& s, Item item) REQUIRES(s.mutex) {
  s.items.push_back(std::move(item));
  return s.arrivalHook;
}

// After an item was added and the lock left: wakes the waiters (also one blocked on the wake
// descriptor) and calls the arrival hook.
void Arrived(State& s, const std::function<void()>& hook) {
  s.arrived.notify_all();
  WakeMainThread();
  if (hook) hook();
}

}  // namespace

void MainThreadQueue::SetMainThread() {
  State& s = TheState();
  TMutexLock lock(s.mutex);
  s.mainThread = std::this_thread::get_id();
}

bool MainThreadQueue::IsMainThread() {
  State& s = TheState();
  TMutexLock lock(s.mutex);
  return s.mainThread == std::this_thread::get_id();
}

bool MainThreadQueue::HasMainThread() {
  State& s = TheState();
  TMutexLock lock(s.mutex);
  return s.mainThread.has_value();
}

void MainThreadQueue::Queue(TMainThreadWork work) {
  VELMORAN_ASSERT(static_cast<bool>(work), "Queued work is empty");
  State& s = TheState();
  TMutexLock lock(s.mutex);
  const std::function<void()> hook = Add(s, Item{std::move(work), nullptr});
  lock.Unlock();
  Arrived(s, hook);
}

MainThreadQueue::TArrivalWatch::TArrivalWatch(std::function<void()> hook) {
  State& s = TheState();
  TMutexLock lock(s.mutex);
  s.arrivalHook = std::move(hook);
}

MainThreadQueue::TArrivalWatch::~TArrivalWatch() {
  State& s = TheState();
  TMutexLock lock(s.mutex);
  s.arrivalHook = nullptr;
}

void MainThreadQueue::Synchronize(const TMainThreadWork& work) {
  VELMORAN_ASSERT(static_cast<bool>(work), "Synchronised work is empty");
  State& s = TheState();
  auto mark = std::make_shared<SyncMark>();
  {
    TMutexLock lock(s.mutex);
    VELMORAN_ASSERT(s.mainThread.has_value(), "The main thread is not set");
    if (*s.mainThread == std::this_thread::get_id()) {
      lock.Unlock();
      work();
      return;
    }
    const std::function<void()> hook = Add(s, Item{work, mark});
    lock.Unlock();
    Arrived(s, hook);
  }
  std::exception_ptr error;
  {
    TMutexLock lock(s.mutex);
    lock.Wait(s.finished, [&] { return mark->done; });
    error = mark->error;
  }
  if (error) std::rethrow_exception(error);
}

bool MainThreadQueue::CheckSynchronize(int timeoutMs) {
  State& s = TheState();
  std::deque<Item> batch;
  {
    TMutexLock lock(s.mutex);
    VELMORAN_ASSERT(s.mainThread == std::this_thread::get_id(),
                    "CheckSynchronize called on a thread that is not the main thread");
    if (s.items.empty() && timeoutMs > 0)
      lock.WaitFor(s.arrived, std::chrono::milliseconds(timeoutMs), [&]() REQUIRES(s.mutex) { return !s.items.empty(); });
    batch.swap(s.items);
  }
  bool ran = false;
  while (!batch.empty()) {
    Item item = std::move(batch.front());
    batch.pop_front();
    ran = true;
    if (item.sync) {
      std::exception_ptr error;
      try {
        item.work();
      } catch (...) {
        error = std::current_exception();
      }
      {
        // The error and the mark change hands under the lock and this thread keeps no
        // reference to either: the waiting caller owns the exception from here on and
        // is the only thread that can free it.
        TMutexLock lock(s.mutex);
        item.sync->done = true;
        item.sync->error = std::move(error);
        item.sync.reset();
      }
      s.finished.notify_all();
      continue;
    }
    try {
      item.work();
    } catch (...) {
      // The rest of this batch goes back to the front of the queue, in order.
      TMutexLock lock(s.mutex);
      while (!batch.empty()) {
        s.items.push_front(std::move(batch.back()));
        batch.pop_back();
      }
      throw;
    }
  }
  return ran;
}

bool MainThreadQueue::DrainUntilEmpty(const std::function<void(std::exception_ptr)>& onError) {
  bool ran = false;
  for (;;) {
    try {
      // A pass that raised put the rest of its batch back: the next pass runs it.
      if (!CheckSynchronize(0)) return ran;
    } catch (...) {
      if (onError) onError(std::current_exception());
    }
    ran = true;
  }
}

size_t MainThreadQueue::PendingCount() {
  State& s = TheState();
  TMutexLock lock(s.mutex);
  return s.items.size();
}

TMainThreadServingLock::TMainThreadServingLock(TMutex& mutex) : fMutex(mutex) {
  if (!MainThreadQueue::IsMainThread()) {
    mutex.Lock();
    return;
  }
  for (;;) {
    if (mutex.TryLock()) return;
    MainThreadQueue::CheckSynchronize(1);
  }
}

}  // namespace velmoran
