// Stopping a script that runs: v8_isolate_terminate_execution and
// v8_isolate_resume_execution (callback_stop.h).
#include <v8.h>

#include "engine_bridge/callback_stop.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/v8_api.h"

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT void v8_isolate_terminate_execution(V8Isolate isolate) {
  // The engine allows interrupts from any thread, without the isolate's lock; the stop is
  // taken inside the interrupt (callback_stop.h).
  if (isolate) RequestStop(EngineIsolate(isolate));
}

extern "C" VELMORAN_V8_EXPORT void v8_isolate_resume_execution(V8Isolate isolate) {
  GuardedVoid("v8_isolate_resume_execution", [&] {
    if (!isolate) return;
    v8::Isolate* iso = EngineIsolate(isolate);
    v8::Locker locker(iso);
    v8::Isolate::Scope scope(iso);
    v8::HandleScope handles(iso);
    ResumeAfterStop(iso);
  });
}
