#include "programs/velmoran_command/run_pump.h"

#include <chrono>
#include <optional>

#include "client/binding/async/task_pool.h"
#include "client/binding/engine/v8_context.h"
#include "client/script_api/system/timer_js.h"
#include "client/session/roles/script_host.h"
#include "platform/main_thread_queue.h"
#include "platform/main_thread_wake.h"
#include "platform/program_quit.h"
#include "programs/velmoran_command/orv_client.h"
#include "programs/velmoran_command/stop_signals.h"

namespace velmoran {

namespace {

using TClock = std::chrono::steady_clock;

// A run whose engine, task pool and main-thread queue all stay idle this long can never
// settle: nothing is left that could finish it.
constexpr auto kIdleBeforeGivingUp = std::chrono::milliseconds(500);

// Blocks until the engine has something to run, work is queued for the main thread or a stop
// signal arrives, for at most timeoutMs (-1: no limit).
void WaitForNextEvent(TOrvClient& client, int wakeFd, int32_t timeoutMs) {
  if (Tv8Context* context = client.Roles().ScriptHost().JSContext())
    context->WaitForEvents(wakeFd, timeoutMs);
  else
    AwaitMainThreadWake(timeoutMs);
  ClearMainThreadWake();
}

// Holds the run's script context entered, and with it the engine's lock, while the loop runs:
// each pump and wait then finds the lock held on this thread instead of taking it afresh, as
// a debugger's run does already (Tv8Debugger::Start). Nothing of another thread takes this
// isolate's lock: work for it is handed over through the main thread's queue.
class THeldContext {
public:
  explicit THeldContext(Tv8Context* context) : fContext(context), fId(context ? context->Id() : 0) {
    if (fContext) fContext->Enter();
  }
  ~THeldContext() {
    if (fContext && Tv8Context::IsLive(fContext, fId)) fContext->Leave();
  }
  THeldContext(const THeldContext&) = delete;
  THeldContext& operator=(const THeldContext&) = delete;

private:
  Tv8Context* fContext;
  int32_t fId;
};

}  // namespace

TPumpEnd PumpUntilSettled(TOrvClient& client, const std::function<bool()>& settled, bool keepWaiting) {
  // Made before the first check of the stop signal, so that a signal from then on wakes the wait.
  const int wakeFd = MainThreadWakeDescriptor();
  const THeldContext held(client.Roles().ScriptHost().JSContext());
  std::optional<TClock::time_point> idleSince;
  while (!settled()) {
    if (StopSignal() != 0) return TPumpEnd::peStopped;
    if (ProgramQuitRequested()) return TPumpEnd::peHalted;
    const bool engineBusy = client.JSContextProcessMessages(true);
    // Work queued after this look wakes the wait, and the next round drains it.
    const bool queued = MainThreadQueue::PendingCount() > 0;
    // A running script timer will tick again: its callback may settle the run.
    const bool active = engineBusy || queued || keepWaiting || TTaskPool::InFlight() > 0 ||
                        TTimerJS::RunningCount(client.Roles().ScriptHost()) > 0;
    if (queued) MainThreadQueue::Drain();
    if (settled()) break;
    int32_t timeoutMs = -1;
    if (active) {
      idleSince.reset();
      // A task of the pool that ends without handing anything over wakes nobody, and a pump
      // that ran only the engine's own tasks may leave a loop whose descriptor never wakes the
      // wait: look again after a while.
      if (!keepWaiting) timeoutMs = static_cast<int32_t>(kIdleBeforeGivingUp.count());
    } else {
      const TClock::time_point now = TClock::now();
      if (!idleSince) idleSince = now;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(kIdleBeforeGivingUp - (now - *idleSince));
      if (left.count() <= 0) return TPumpEnd::peNeverSettles;
      timeoutMs = static_cast<int32_t>(left.count());
    }
    if (StopSignal() != 0 || ProgramQuitRequested()) continue;
    WaitForNextEvent(client, wakeFd, timeoutMs);
  }
  return TPumpEnd::peSettled;
}

}  // namespace velmoran
