/*
 * Two threads meet over one guarded flag: a timed wait for it, then termination.
 */
#include "programs/velmoran_command/script_stop.h"

#include <chrono>

namespace velmoran {

void TScriptStop::Request() noexcept {
  TMutexLock lock(fSync);
  if (lock.WaitFor(fReleasedChanged, std::chrono::milliseconds(kScriptStopGraceMs),
                   [this]() REQUIRES(fSync) { return fReleased; }))
    return;
  v8bridge::v8_isolate_terminate_execution(fIsolate);
}

void TScriptStop::Release() noexcept {
  {
    TMutexLock lock(fSync);
    if (fReleased) return;
    fReleased = true;
    // Still under the lock: a termination already requested is cancelled, and a later Request sees
    // the flag.
    v8bridge::v8_isolate_resume_execution(fIsolate);
  }
  fReleasedChanged.notify_all();
}

}  // namespace velmoran
