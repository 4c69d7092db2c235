// The state behind the main-thread queue (platform/main_thread_queue.h): the waiting work,
// the completion marks of synchronised work and the main thread. Shared by the queue and by
// the test support that forgets the main thread between tests; nothing else includes it.
//
// Threads: State::mutex guards every member.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/main_thread_queue.h"
#include "platform/mutex.h"

namespace velmoran::main_thread_queue_detail {

// The completion mark of one synchronised item.
struct SyncMark {
  bool done = false;
  std::exception_ptr error;
};

struct Item {
  TMainThreadWork work;
  std::shared_ptr<SyncMark> sync;  // null for queued work
};

struct State {
  TMutex mutex;
  std::condition_variable arrived;   // signalled when an item is added
  std::condition_variable finished;  // signalled when synchronised work has run
  std::deque<Item> items GUARDED_BY(mutex);
  std::optional<std::thread::id> mainThread GUARDED_BY(mutex);
  std::function<void()> arrivalHook GUARDED_BY(mutex);
};

// The process's one state, made on first use and never destroyed (threads may still use it
// at exit).
State& TheState();

}  // namespace velmoran::main_thread_queue_detail
