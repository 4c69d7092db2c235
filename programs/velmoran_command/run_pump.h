// The main thread's loop while a run is under way: the engine's messages, the task pool's
// hand-overs and the main-thread queue, until the run settles.
//
// Threads: the main thread.
#pragma once

#include <functional>

namespace velmoran {

class TOrvClient;

// The error of a run that nothing can settle any more.
inline constexpr const char* kNeverSettlesText = "The promise can never settle: the script has no pending work left";

enum class TPumpEnd {
  peSettled,       // `settled` answered true
  peStopped,       // a stop signal (SIGINT, SIGTERM, SIGHUP) asked the run to stop
  peNeverSettles,  // engine, task pool, main-thread queue and script timers stayed idle: nothing can settle it
  peHalted,        // a script asked the program to end (os.halt, platform/program_quit.h)
};

// Pumps until `settled` holds, a stop signal arrives or the run can never settle. With
// `keepWaiting` (a debugger may hold the run) an idle run is waited for.
TPumpEnd PumpUntilSettled(TOrvClient& client, const std::function<bool()>& settled, bool keepWaiting);

}  // namespace velmoran
