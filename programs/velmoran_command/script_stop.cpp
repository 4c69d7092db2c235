#include "programs/velmoran_command/script_stop.h"

#include <chrono>

namespace velmoran {

void TScriptStop::Request() noexcept {
  std::unique_lock lock(fSync);
  if (fReleasedChanged.wait_for(lock, std::chrono::milliseconds(kScriptStopGraceMs), [this] { return fReleased; }))
    return;
  v8bridge::v8_isolate_terminate_execution(fIsolate);
}

void TScriptStop::Release() noexcept {
  {
    std::lock_guard lock(fSync);
    if (fReleased) return;
    fReleased = true;
    v8bridge::v8_isolate_resume_execution(fIsolate);
  }
  fReleasedChanged.notify_all();
}

}  // namespace velmoran
