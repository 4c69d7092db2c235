// The members of Tv8Context that make, start and free its debugger: the debugger lies above
// the engine in the binding's folder order, so they are defined here, beside it.
#include "client/binding/debugger/v8_debugger.h"
#include "client/binding/engine/v8_context.h"

namespace velmoran {

void Tv8Context::TDebuggerDeleter::operator()(Tv8Debugger* debugger) const noexcept { delete debugger; }

Tv8Debugger* Tv8Context::DebuggerStart(int32_t wait_timeout_ms, const TDebuggerOptions& options) {
  if (!_debugger) _debugger.reset(new Tv8Debugger(this, options));
  _debugger->Start(wait_timeout_ms);
  return _debugger.get();
}

void Tv8Context::DebuggerStop() { _debugger.reset(); }

}  // namespace velmoran
