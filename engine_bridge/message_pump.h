// The message pump: microtasks with Node.js's ticks, the platform's foreground tasks and
// non-blocking turns of the isolate's event loop. Errors of the script work it runs are no
// call's: they go to the context's error callback (see uncaught_error.h).
#pragma once

#include <v8.h>

#include <cstdint>

namespace velmoran::v8bridge {

// Runs the pump with the given number of passes. Returns true when anything was left to do
// (the loop is alive or the platform ran tasks), so waiting loops can tell idleness.
bool Pump(v8::Isolate* isolate, int32_t passes);

}  // namespace velmoran::v8bridge
