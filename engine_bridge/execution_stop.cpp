// Stopping a script that runs: v8_isolate_terminate_execution and
// v8_isolate_resume_execution.
#include <v8.h>

#include "engine_bridge/handle_cell.h"
#include "engine_bridge/v8_api.h"

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT void v8_isolate_terminate_execution(V8Isolate isolate) {
  // The engine allows this one call from any thread, without the isolate's lock.
  if (isolate) EngineIsolate(isolate)->TerminateExecution();
}

extern "C" VELMORAN_V8_EXPORT void v8_isolate_resume_execution(V8Isolate isolate) {
  if (isolate) EngineIsolate(isolate)->CancelTerminateExecution();
}
