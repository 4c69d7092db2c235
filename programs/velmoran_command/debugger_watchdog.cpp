/*
 * Runs the polling thread, which shares two flags with its owner under one mutex; the condition
 * variable makes each sleep a wait that a stop can cut short.
 */
#include "programs/velmoran_command/debugger_watchdog.h"

#include <chrono>

namespace velmoran {

void TDebuggerWatchdog::Start(std::function<bool()> waiting, int periodMs) {
  Stop();
  {
    TMutexLock lock(fMutex);
    fStopping = false;
    fRunning = true;
  }
  fThread = std::thread([this, waiting = std::move(waiting), periodMs] {
    TMutexLock lock(fMutex);
    for (;;) {
      if (lock.WaitFor(fWake, std::chrono::milliseconds(periodMs), [this]() REQUIRES(fMutex) { return fStopping; }))
        break;
      // The callback runs unlocked, so a slow answer does not block Stop or Running on the mutex.
      lock.Unlock();
      const bool still = waiting();
      lock.Lock();
      if (!still) break;
    }
    fRunning = false;
  });
}

void TDebuggerWatchdog::Stop() {
  {
    TMutexLock lock(fMutex);
    fStopping = true;
  }
  fWake.notify_all();
  if (fThread.joinable()) fThread.join();
}

bool TDebuggerWatchdog::Running() const {
  TMutexLock lock(fMutex);
  return fRunning;
}

}  // namespace velmoran
