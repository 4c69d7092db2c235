/*
 * Feeds queued functions to a fixed set of threads that share one locked deque. Run counts a task
 * and appends it; a sleeping worker wakes, takes the oldest and runs it outside the lock.
 * Destroying the pool joins the workers.
 */
#include "client/binding/async/task_pool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

#include "platform/mutex.h"

namespace velmoran {

namespace {

class TPool {
public:
  TPool() {
    for (int i = 0; i < TTaskPool::kThreads; ++i) fThreads.emplace_back([this] { Work(); });
  }
  ~TPool() {
    {
      TMutexLock lock(fMutex);
      fStopping = true;
    }
    fWake.notify_all();
    for (std::thread& t : fThreads) t.join();
  }
  void Run(std::function<void()> task) {
    {
      TMutexLock lock(fMutex);
      fTasks.push_back(std::move(task));
    }
    fWake.notify_one();
  }

private:
  void Work() {
    for (;;) {
      std::function<void()> task;
      {
        TMutexLock lock(fMutex);
        lock.Wait(fWake, [this]() REQUIRES(fMutex) { return fStopping || !fTasks.empty(); });
        // Empty after the wait means stopping; tasks still queued are run first.
        if (fTasks.empty()) return;
        task = std::move(fTasks.front());
        fTasks.pop_front();
      }
      // An exception leaving a thread's function would terminate the process.
      try {
        task();
      } catch (...) {
      }
    }
  }

  TMutex fMutex;
  std::condition_variable fWake;
  std::deque<std::function<void()>> fTasks GUARDED_BY(fMutex);
  bool fStopping GUARDED_BY(fMutex) = false;
  std::vector<std::thread> fThreads;
};

}  // namespace

namespace {
std::atomic<size_t> g_in_flight{0};
}  // namespace

void TTaskPool::Run(std::function<void()> task) {
  static TPool pool;
  // Counted before queueing, or a quick worker could subtract first.
  g_in_flight.fetch_add(1);
  pool.Run([task = std::move(task)] {
    // The destructor subtracts even when the task throws.
    struct TDone {
      ~TDone() { g_in_flight.fetch_sub(1); }
    } done;
    task();
  });
}

size_t TTaskPool::InFlight() noexcept { return g_in_flight.load(); }

}  // namespace velmoran
