// The global script class Velmoran: the application's handle on the client itself. It has
// static members only (constructing it raises): the native half of the module loader
// (downloadModule, loadModule, downloadDataClass, see velmoran_modules.h), the applications
// root, the session's message sink (logInfo, logWarning, logError) and two switches:
// jsHighPriority (the context's high-priority counter) and safeMode (one flag for the
// process, false at start).
//
// Threads: the thread of the session's script context.
#pragma once

#include "common/base/v8_object.h"

namespace velmoran {

class Tv8Engine;

// The native class behind Velmoran; never instantiated.
class TVelmoranJS : public Tv8Object {
public:
  TVelmoranJS() = delete;

  // The safe-mode flag that scripts read and set through Velmoran.safeMode.
  static bool SafeMode() noexcept;
  static void SetSafeMode(bool on) noexcept;
};

// The members of the class that the engine has already.
void RegisterVelmoranChain(Tv8Engine& engine);

}  // namespace velmoran
