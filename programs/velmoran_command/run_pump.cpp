#include "programs/velmoran_command/run_pump.h"

#include <chrono>
#include <thread>

#include "client/binding/async/task_pool.h"
#include "client/script_api/system/timer_js.h"
#include "platform/main_thread_queue.h"
#include "platform/program_quit.h"
#include "programs/velmoran_command/orv_client.h"
#include "programs/velmoran_command/stop_signals.h"

namespace velmoran {

TPumpEnd PumpUntilSettled(TOrvClient& client, const std::function<bool()>& settled, bool keepWaiting) {
  // A run whose engine, task pool and main-thread queue all stay idle for this many passes
  // can never settle: nothing is left that could finish it.
  constexpr int kIdlePassesBeforeGivingUp = 500;
  int idlePasses = 0;
  while (!settled()) {
    if (StopSignal() != 0) return TPumpEnd::peStopped;
    if (ProgramQuitRequested()) return TPumpEnd::peHalted;
    const bool engineBusy = client.JSContextProcessMessages(true);
    // A running script timer will tick again: its callback may settle the run.
    const bool handedOver = TTaskPool::InFlight() > 0 || MainThreadQueue::PendingCount() > 0 ||
                            TTimerJS::RunningCount(client.Session()) > 0;
    MainThreadQueue::Drain();
    if (settled()) break;
    idlePasses = (engineBusy || handedOver || keepWaiting) ? 0 : idlePasses + 1;
    if (idlePasses >= kIdlePassesBeforeGivingUp) return TPumpEnd::peNeverSettles;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return TPumpEnd::peSettled;
}

}  // namespace velmoran
