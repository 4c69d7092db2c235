// The end of a run, whatever one of its steps raises. The steps go in this order: the run's
// work is ended (the user logged out); the main thread's queue runs until it is empty, since
// its work may name the session, its engine or its objects and must run while they live;
// the client object goes; then the hosting program's channel; then the queue runs until it
// is empty once more (the last ticks of timers that are gone find no timer and let their
// threads end). An error of a step, or of a queued task, is logged and the next step runs,
// so that the client never outlives the channel and no task runs after the client.
//
// Threads: the main thread (MainThreadQueue).
#pragma once

#include <functional>
#include <string>

namespace velmoran {

// The steps of a run's end; an empty one is left out.
struct TRunTeardown {
  // Ends the run's work: no stop ends a script any more, the debugger's wait is given up,
  // the user is logged out.
  std::function<void()> endRun;
  // Frees the client object, and what was made for its engine.
  std::function<void()> freeClient;
  // Frees the command channel of the hosting program.
  std::function<void()> freeListener;
};

// What the run's end left: the exit code and the first error's text as logged ("The end of
// the run failed: " and the error's message; "" when none).
struct TRunTeardownResult {
  int exitCode = 0;
  std::string error;
};

// Runs the steps (see the file comment). A run that failed keeps its exit code (and the
// error file it wrote); a run that succeeded, whose end raised, ends with ecFailed, and the
// first error's text goes to `writeError` unless the run wrote its result file (the result
// stands; the log has the error).
TRunTeardownResult TearDownRun(const TRunTeardown& steps, int exitCode, bool resultWritten,
                               const std::function<void(const std::string&)>& writeError);

}  // namespace velmoran
