// The script class Timer: calls a script function at a fixed interval. A TTimerJS drives one
// thread timer (communication/thread_timer.h), whose worker waits out the interval and has
// the tick run on the main thread, between other script work, whenever the main loop drains
// its queue; the callback runs there with the timer as `this` and no arguments.
//
// States: made (stopped) -> running (start) <-> stopped (stop) -> cleared (clear, final:
// start then raises). A running timer keeps its script object alive even when the script
// drops it; a stopped one can be collected. An interval of 0 never ticks.
//
// The timers of a session share one state (TScriptTimerState, kept by the session's
// TScriptTimers): the enabled switch (on when a context is made, off when it is destroyed,
// so that ticks still queued do nothing), the count of timers made and not cleared, the
// warn-on-destroy switch and the count of running timers, which the program's main loop
// waits for. Each timer is bound to its script context: when the context goes, the timer is
// cleared (its worker ends and its callback is let go); in developer mode the first timer
// cleared so reports once, through the user-interface manager's alert, how many timers the
// application left uncleared.
//
// An error that the callback raises reaches the context's error callback (with the script's
// position); the timer goes on ticking.
// A native failure of the callback is reported as well: leaving OnTimer, it would end in the
// thread timer's worker, which drops it.
//
// Threads: everything here runs on the thread of the script engine (the main thread); only
// the thread timer's worker runs elsewhere, and it touches nothing of this class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/binding/handles/context_bound.h"
#include "client/binding/handles/script_handles.h"
#include "client/session/session_extension.h"
#include "common/base/v8_object.h"

namespace velmoran {

class TSessionScriptHost;
class TThreadTimer;
class Tv8Engine;

// What the timers of one session share; held by the session's TScriptTimers and by every
// timer made there (so that a timer that outlives the session's extensions still finds it).
struct TScriptTimerState {
  bool enabled = true;         // off: ticks call nothing
  int32_t uncleared = 0;       // timers made and not yet cleared
  bool warnOnDestroy = false;  // the context ended: timers cleared with it report the count
  int32_t running = 0;         // started timers with a non-zero interval, not stopped or cleared
  bool clone = false;          // the session shares another session's context
};

// The session's timer state (TSessionScriptHost::Extension<TScriptTimers>()).
class TScriptTimers : public TSessionExtension {
public:
  TScriptTimers() : fState(std::make_shared<TScriptTimerState>()) {}
  // Logout lets go of the extensions before the context: its timers stop ticking as when
  // the context is destroyed.
  ~TScriptTimers() override { ContextDestroyed(); }

  // A new context: the timers tick again; the timers of the earlier one were all cleared.
  void ContextCreating() override;
  // The context goes (a clone's shared context stays): ticks call nothing any more and the
  // timers cleared with the context report the uncleared count.
  void ContextDestroyed() override;

  const std::shared_ptr<TScriptTimerState>& State() const noexcept { return fState; }

private:
  std::shared_ptr<TScriptTimerState> fState;
};

class TTimerJS : public Tv8Object, private TContextBound {
public:
  // The timer of the session's context, stopped, with the interval in milliseconds and the
  // callback (held until the timer is cleared).
  TTimerJS(TSessionScriptHost* session, uint32_t interval, RefPtr<Tv8Callable> callback);
  ~TTimerJS() override;

  // A new timer from a script's `new Timer(interval, callback)`; refuses an interval that is
  // not a number of 0 or more, and a callback that is not a function.
  static TTimerJS* _new(Tv8Context* context, const Variant& interval, const Variant& callback);

  // Raises "Timer is already cleared, therefeore cannot be started." after Clear.
  void Start();
  void Stop();
  // Stops the timer for good: its worker ends and the callback is let go.
  void Clear();
  // One tick, on the main thread: calls the callback while the session's timers are enabled.
  void OnTimer();

  bool IsCleared() const noexcept { return fTimer == nullptr; }
  bool IsRunning() const noexcept { return fCountedRunning; }
  uint32_t Interval() const noexcept { return fInterval; }

  // The session-wide switches and counts.
  static void EnableAll(TSessionScriptHost& session);
  static void DisableAll(TSessionScriptHost& session);
  static void ShowPendingTimersWarning(TSessionScriptHost& session, bool value);
  // Timers of the session made and not cleared.
  static int32_t UnclearedCount(TSessionScriptHost& session);
  // Timers of the session that will tick: started with a non-zero interval, not stopped or
  // cleared, while the session's timers are enabled. The main loop waits while there are any.
  static int32_t RunningCount(TSessionScriptHost& session);

  // The warning of uncleared timers; %d is the count.
  static const char* const kPendingTimersWarning;

private:
  void ContextEnding() noexcept override;
  // The developer's warning of uncleared timers, once per ended context.
  void WarnOfPendingTimers() noexcept;
  // Keeps the session's count of running timers in step with this timer.
  void UpdateRunning() noexcept;

  TSessionScriptHost* fSession;  // not counted; null once the context has ended
  std::shared_ptr<TScriptTimerState> fState;
  std::unique_ptr<TThreadTimer> fTimer;  // null once cleared
  RefPtr<Tv8Callable> fCallback;         // null once cleared
  uint32_t fInterval;
  bool fCountedRunning = false;
};

void RegisterTimerChain(Tv8Engine& engine);

}  // namespace velmoran
