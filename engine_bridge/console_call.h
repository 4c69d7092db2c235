// The console helper of a context with an inspector. A context's console writes to the
// program's output; a DevTools client sees its calls only through the engine's own console,
// so each console method is made to call both. A script wrapper around the two would be
// the top frame of every message the client sees; this native helper, bound to its two
// methods (helper.bind(console, engineMethod, ownMethod)), leaves the caller's frame on top.
// Called with (engine method, own method, ...arguments): the engine's method (its failure
// dropped), then the own method, whose result and error are the call's.
//
// Threads: the isolate's.
#pragma once

#include <v8.h>

namespace velmoran::v8bridge {

// The key of the helper on the context's global object: Symbol.for(kConsoleCallKey). The
// script that binds the console's methods takes it off again.
inline constexpr char kConsoleCallKey[] = "velmoran.console.call";

// Puts the helper on the context's global object (not enumerable).
void InstallConsoleCall(v8::Isolate* isolate, v8::Local<v8::Context> context);

}  // namespace velmoran::v8bridge
