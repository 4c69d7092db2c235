// TTaskPool: the fixed pool of worker threads on which asynchronous script members run their
// native part. Tasks run in the order they were queued, several at a time; a task that
// throws loses its exception (tasks catch what they need themselves).
//
// Threads: Run may be called from any thread; one mutex guards the queue. The pool's
// threads finish the queued tasks and end when the process ends.
#pragma once

#include <cstddef>
#include <functional>

namespace velmoran {

struct TTaskPool {
  static constexpr int kThreads = 4;
  // Queues the task and returns at once.
  static void Run(std::function<void()> task);
  // Tasks queued or running. A task's results that it hands to the main thread's queue are
  // there before it stops counting.
  static size_t InFlight() noexcept;
};

}  // namespace velmoran
