// TThreadTimer: a timer for a program without a window message loop. Each enabled timer
// with a non-zero interval owns a worker thread ("Timer") that counts the interval in
// sleeps of 100 ms and then runs the timer's callback on the main thread through the
// main-thread queue, waiting until it has run. Ticks never overlap; a slow callback delays
// the next interval. The callback may disable or free its own timer.
//
// Threads: the timer and its worker share one TTimerThread (a std::shared_ptr, held
// by the timer, the worker thread and every tick handed to the main thread). Its recursive
// mutex guards `owner`, the worker's view of the timer: the worker reads the timer's
// fields only while holding it and finding `owner` set, and a tick calls the callback
// while holding it. Letting the worker go (disable, interval 0, free) sets `owner` to null
// under the same mutex, so once the timer is gone neither the worker nor a tick that is
// still queued can reach it. The worker never holds the mutex while it waits for the
// main thread, so a callback that disables its own timer cannot deadlock.
// Enabled, Interval, ThreadPriority and OnTimer are set by the thread that owns the timer;
// IntervalElapsed may be reset from any thread. OnTimer is read by ticks on the main
// thread, so it is assigned on the main thread or while the timer is disabled.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace velmoran {

class TThreadTimer;
using TThreadTimerCallback = std::function<void(TThreadTimer*)>;

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

struct TTimerThread;

class TThreadTimer {
public:
  TThreadTimer();
  ~TThreadTimer();
  TThreadTimer(const TThreadTimer&) = delete;
  TThreadTimer& operator=(const TThreadTimer&) = delete;

  bool Enabled() const { return _enabled.load(); }
  void SetEnabled(bool value);
  uint32_t Interval() const { return _interval.load(); }
  void SetInterval(uint32_t milliseconds);
  TThreadPriority ThreadPriority() const { return _threadPriority.load(); }
  void SetThreadPriority(TThreadPriority value);
  const TThreadTimerCallback& OnTimer() const { return _onTimer; }
  void SetOnTimer(TThreadTimerCallback callback) { _onTimer = std::move(callback); }

  // Milliseconds of the current interval already counted; setting 0 restarts the interval.
  uint32_t IntervalElapsed() const { return _intervalElapsed.load(); }
  void SetIntervalElapsed(uint32_t milliseconds) { _intervalElapsed.store(milliseconds); }

  // Length of one sleep of the worker.
  static constexpr uint32_t kCheckInterval = 100;

  // Worker threads of all timers that have not ended yet (diagnostics and tests).
  static int RunningWorkers();

private:
  friend struct TTimerThread;
  // The tick, called by the worker holding its mutex through `lock` while this timer is its
  // owner: when the timer is enabled, runs the callback on the main thread and waits until it
  // has run there. It lets go of the mutex before it waits (so a callback that disables or
  // frees this timer cannot deadlock) and touches nothing of this object after that.
  void Timer(const std::shared_ptr<TTimerThread>& worker, std::unique_lock<std::recursive_mutex>& lock);
  void UpdateTimer();
  void ReleaseWorker();

  std::atomic<bool> _enabled{false};
  std::atomic<uint32_t> _interval{1000};
  std::atomic<uint32_t> _intervalElapsed{0};
  TThreadTimerCallback _onTimer;
  std::shared_ptr<TTimerThread> _timerThread;  // the current worker, null when none
  std::atomic<TThreadPriority> _threadPriority{TThreadPriority::tpIdle};
};

}  // namespace velmoran
