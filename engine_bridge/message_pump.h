// The message pump: microtasks, the platform's foreground tasks and non-blocking turns of the
// isolate's event loop.
#pragma once

#include <v8.h>

#include <cstdint>

namespace velmoran::v8bridge {

// Runs the pump with the given number of passes. Returns true when anything was left to do
// (the loop is alive or the platform ran tasks), so waiting loops can tell idleness.
bool Pump(v8::Isolate* isolate, int32_t passes);

}  // namespace velmoran::v8bridge
