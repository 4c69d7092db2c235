// Ctrl-C (SIGINT), SIGTERM and SIGHUP (the terminal closed) stop a run instead of killing the
// process: the signal is noted, the main loop sees it, ends the run with its error file and
// logs the user out, and the program exits with 128 + the signal's number (130, 143, 129).
//
// A request waiting for the server's answer when the signal comes ends at once (a login's
// answer may come within kStopLogoutBoundMs), a request not yet written is not sent; the
// logout after it goes to the server on a new connection if need be, each wait of it bounded
// (platform/request_cut.h).
//
// The stop is bounded: when the program has not ended kStopGraceSeconds after the signal
// (a server that does not answer the logout; a script that never yields is ended by the
// stop hook, see script_stop.h), the process ends with that exit code all the same. A
// second signal ends it at once.
//
// Threads: the handlers only note the signal and wake a watcher thread; the watcher cuts the
// other threads' waits for the server, calls the stop hook (SetStopHook), cuts the waits let
// go on past the stop once their bound has passed, and keeps the time. Everything else runs
// on the main thread.
#pragma once

#include <signal.h>

#include <functional>

#include "platform/request_cut.h"

namespace velmoran {

// The signals that stop a run.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// How long a stop may take before the process ends without finishing it.
constexpr int kStopGraceSeconds = 10;
// How often the wait for the pool's tasks after a stop looks whether they have ended (a task
// that ends hands nothing over when its promise is gone).
constexpr int kPoolTaskLookMs = 50;

// Installs the handlers of the stop signals and starts the watcher (once per process).
void InstallStopSignals();
// Installs the handlers again when InstallStopSignals was called: the script engine's set-up
// resets the process's signal handlers.
void KeepStopSignals();

// Holds the stop signals off the calling thread while the script engine's set-up puts the
// process's default signal handlers in place (a stop then would end the process at once); the
// threads made meanwhile inherit the block and keep it (the stop signals are the main
// thread's). On leaving, the handlers are installed again (KeepStopSignals) and a stop that
// came meanwhile is taken. The watcher thread blocks them from its start.
class TStopSignalsHeld {
public:
  TStopSignalsHeld();
  ~TStopSignalsHeld();
  TStopSignalsHeld(const TStopSignalsHeld&) = delete;
  TStopSignalsHeld& operator=(const TStopSignalsHeld&) = delete;

private:
  sigset_t fBefore;
  bool fHeld = false;
};

// The signal that asked the program to stop; 0 while none did.
int StopSignal();

// The exit code of a stopped run: 128 + the signal's number.
int StopExitCode(int signal);

// Called on the watcher thread when the first signal arrives, e.g. to release a wait for a
// debugger client. Null removes it.
void SetStopHook(std::function<void()> hook);

// The text of the error file and the log of a stopped run.
const char* StopText(int signal);

}  // namespace velmoran
