/*
 * Each step of the run's end goes through one catching wrapper, and both the steps and the two
 * queue drains report to the same error handler. That handler fills the result, which decides the
 * exit code at the end.
 */
#include "programs/velmoran_command/run_teardown.h"

#include <exception>

#include "common/base/exception_text.h"
#include "common/services/log.h"
#include "platform/main_thread_queue.h"
#include "programs/velmoran_command/program.h"

namespace velmoran {

TRunTeardownResult TearDownRun(const TRunTeardown& steps, int exitCode, bool resultWritten,
                               const std::function<void(const std::string&)>& writeError) {
  TRunTeardownResult result{exitCode, {}};
  const auto failed = [&result](std::exception_ptr error) {
    const std::string text = "The end of the run failed: " + ExceptionText(error, "An error of unknown type");
    Log().LogError(text, "");
    if (result.error.empty()) result.error = text;
  };
  const auto step = [&failed](const std::function<void()>& work) {
    if (!work) return;
    try {
      work();
    } catch (...) {
      failed(std::current_exception());
    }
  };
  step(steps.endRun);
  MainThreadQueue::DrainUntilEmpty(failed);
  step(steps.freeClient);
  step(steps.freeListener);
  MainThreadQueue::DrainUntilEmpty(failed);
  if (!result.error.empty() && result.exitCode == ecSuccess) {
    result.exitCode = ecFailed;
    // Also run as a step, so a writer that raises is logged instead of escaping; result.error is
    // already set by then and keeps the first text.
    if (!resultWritten && writeError) step([&] { writeError(result.error); });
  }
  return result;
}

}  // namespace velmoran
