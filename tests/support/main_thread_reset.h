// Forgets the main thread of the main-thread queue, so that each test starts without one
// (the program sets it once and keeps it).
#pragma once

#include "platform/main_thread_queue_state.h"

namespace velmoran::testing {

inline void ResetMainThread() {
  main_thread_queue_detail::State& s = main_thread_queue_detail::TheState();
  TMutexLock lock(s.mutex);
  s.mainThread.reset();
}

}  // namespace velmoran::testing
