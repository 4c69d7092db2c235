/*
 * Builds the one process-wide state on the first Engine() call.
 */
#include "engine_bridge/engine_state.h"

namespace velmoran::v8bridge {

EngineState& Engine() {
  static EngineState state;
  return state;
}

}  // namespace velmoran::v8bridge
