// Node.js's per-process set-up, run so that a stop signal (SIGINT, SIGTERM, SIGHUP) that
// arrives meanwhile does not end the process.
//
// That set-up unblocks every signal of the thread that runs it but SIGUSR1, puts back the
// default action of every signal and installs its own SIGINT and SIGTERM handlers, which end
// the process: a host that handles a stop signal to end its work cleanly would be killed by
// one that arrives during the set-up. So the set-up runs on a thread of its own while the
// calling thread waits for the stop signals in sigwaitinfo: the system hands a signal sent to
// the process to its main thread first when that thread waits for it, and a signal taken by a
// wait is not acted on. When the set-up has ended, the host's actions of the stop signals
// (a handler, or ignored) are put back, and each stop signal taken meanwhile is sent again to
// the calling thread, which meets it once its signal mask lets it through: a host that holds
// its stop signals off across v8_init takes them with its own handler afterwards. Stop signals
// whose action was the default are left to Node.js's handlers, as before.
//
// Threads: the waiting thread is only preferred when it is the process's main thread; from
// another thread the set-up is run the same way and a signal meanwhile may still meet
// Node.js's handlers.
#pragma once

#include <functional>

namespace velmoran::v8bridge {

// Runs setUp as above; the calling thread's signal mask is its own afterwards, with SIGUSR1
// added when the set-up blocked it (Node.js keeps it for its inspector).
void RunKeepingStopSignals(const std::function<void()>& setUp);

}  // namespace velmoran::v8bridge
