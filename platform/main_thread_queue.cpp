#include "platform/main_thread_queue.h"
#include "platform/main_thread_queue_state.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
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

// After an item was added: wakes the waiters (also one blocked on the wake descriptor) and
// calls the arrival hook.
void Arrived(State& s, std::unique_lock<std::mutex>& lock) {
  std::function<void()> hook = s.arrivalHook;
  lock.unlock();
  s.arrived.notify_all();
  WakeMainThread();
  if (hook) hook();
}

}  // namespace

void MainThreadQueue::SetMainThread() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.mainThread = std::this_thread::get_id();
}

bool MainThreadQueue::IsMainThread() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  return s.mainThread == std::this_thread::get_id();
}

bool MainThreadQueue::HasMainThread() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  return s.mainThread.has_value();
}

void MainThreadQueue::Queue(TMainThreadWork work) {
  VELMORAN_ASSERT(static_cast<bool>(work), "Queued work is empty");
  State& s = TheState();
  std::unique_lock lock(s.mutex);
  s.items.push_back(Item{std::move(work), nullptr});
  Arrived(s, lock);
}

MainThreadQueue::TArrivalWatch::TArrivalWatch(std::function<void()> hook) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.arrivalHook = std::move(hook);
}

MainThreadQueue::TArrivalWatch::~TArrivalWatch() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.arrivalHook = nullptr;
}

void MainThreadQueue::Synchronize(const TMainThreadWork& work) {
  VELMORAN_ASSERT(static_cast<bool>(work), "Synchronised work is empty");
  State& s = TheState();
  auto mark = std::make_shared<SyncMark>();
  {
    std::unique_lock lock(s.mutex);
    VELMORAN_ASSERT(s.mainThread.has_value(), "The main thread is not set");
    if (*s.mainThread == std::this_thread::get_id()) {
      lock.unlock();
      work();
      return;
    }
    s.items.push_back(Item{work, mark});
    Arrived(s, lock);
  }
  std::exception_ptr error;
  {
    std::unique_lock lock(s.mutex);
    s.finished.wait(lock, [&] { return mark->done; });
    error = mark->error;
  }
  if (error) std::rethrow_exception(error);
}

bool MainThreadQueue::CheckSynchronize(int timeoutMs) {
  State& s = TheState();
  std::deque<Item> batch;
  {
    std::unique_lock lock(s.mutex);
    VELMORAN_ASSERT(s.mainThread == std::this_thread::get_id(),
                    "CheckSynchronize called on a thread that is not the main thread");
    if (s.items.empty() && timeoutMs > 0)
      s.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !s.items.empty(); });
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
        std::lock_guard lock(s.mutex);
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
      std::lock_guard lock(s.mutex);
      while (!batch.empty()) {
        s.items.push_front(std::move(batch.back()));
        batch.pop_back();
      }
      throw;
    }
  }
  return ran;
}

size_t MainThreadQueue::PendingCount() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  return s.items.size();
}

}  // namespace velmoran
