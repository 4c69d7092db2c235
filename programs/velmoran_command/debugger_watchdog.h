// The watchdog of -pausedebug: a thread that looks every kDebuggerWatchdogPeriodMs whether
// the program still waits for a debugger client and ends at the first answer "no" (also
// when there is no debugger), or when it is stopped.
//
// Threads: Start and Stop on the main thread; the question is asked on the watchdog's own
// thread and must be safe there (the debugger's waiting flag is an atomic).
#pragma once

#include <condition_variable>
#include <functional>
#include <thread>

#include "platform/mutex.h"

namespace velmoran {

constexpr int kDebuggerWatchdogPeriodMs = 30000;

class TDebuggerWatchdog {
public:
  TDebuggerWatchdog() = default;
  ~TDebuggerWatchdog() { Stop(); }
  TDebuggerWatchdog(const TDebuggerWatchdog&) = delete;
  TDebuggerWatchdog& operator=(const TDebuggerWatchdog&) = delete;

  // Starts the thread: it sleeps a period, asks `waiting` and repeats while that is true.
  void Start(std::function<bool()> waiting, int periodMs = kDebuggerWatchdogPeriodMs);
  // Ends the thread (at once, also in the middle of a period) and waits for it.
  void Stop();
  // Whether the thread has not ended by itself yet.
  bool Running() const;

private:
  mutable TMutex fMutex;
  std::condition_variable fWake;
  bool fStopping GUARDED_BY(fMutex) = false;
  bool fRunning GUARDED_BY(fMutex) = false;
  std::thread fThread;
};

}  // namespace velmoran
