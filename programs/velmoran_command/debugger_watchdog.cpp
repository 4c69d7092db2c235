#include "programs/velmoran_command/debugger_watchdog.h"

#include <chrono>

namespace velmoran {

void TDebuggerWatchdog::Start(std::function<bool()> waiting, int periodMs) {
  Stop();
  {
    std::lock_guard lock(fMutex);
    fStopping = false;
    fRunning = true;
  }
  fThread = std::thread([this, waiting = std::move(waiting), periodMs] {
    std::unique_lock lock(fMutex);
    for (;;) {
      if (fWake.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return fStopping; })) break;
      lock.unlock();
      const bool still = waiting();
      lock.lock();
      if (!still) break;
    }
    fRunning = false;
  });
}

void TDebuggerWatchdog::Stop() {
  {
    std::lock_guard lock(fMutex);
    fStopping = true;
  }
  fWake.notify_all();
  if (fThread.joinable()) fThread.join();
}

bool TDebuggerWatchdog::Running() const {
  std::lock_guard lock(fMutex);
  return fRunning;
}

}  // namespace velmoran
