// The message pump: microtasks with Node.js's ticks, the platform's foreground tasks and
// non-blocking turns of the isolate's event loop. Errors of the script work it runs are no
// call's: they go to the context's error callback (see uncaught_error.h).
//
// Threads: the isolate's thread, under the isolate's lock.
#pragma once

#include <v8.h>

#include <cstdint>

struct uv_loop_s;

namespace velmoran::v8bridge {

// Runs the pump with at most the given number of passes; a pass is a non-blocking turn of the
// loop and, when anything ran after that turn registered its I/O, the platform's tasks and a
// second turn that registers what they started. The pump stops after a pass that leaves
// nothing ready to run now and ran no script code after the registration. Returns true when anything was
// left to do (the loop is alive or the platform ran tasks), so waiting loops can tell
// idleness; event_wait.h waits for what is left.
// Called from inside a callback of the isolate's event loop (a promise settled or awaited
// there), it runs the microtasks and the platform's tasks but not the loop: libuv's loop must
// not be run from inside its own callbacks, and what the callback started is delivered by
// the turn that is running.
bool Pump(v8::Isolate* isolate, int32_t passes);

// Runs the microtasks queued so far, also while a microtask is running (a script's `await`
// continued into a call that waits for a promise), where the engine's checkpoint runs
// nothing; answers how many ran. For a synchronous wait only.
int RunQueuedMicrotasks(v8::Isolate* isolate, v8::Local<v8::Context> context);

// uv_run on the calling thread's loop, noted so that Pump knows when it is inside one.
int RunLoop(uv_loop_s* loop, int mode);
// Whether the calling thread is inside a turn of its loop.
bool InsideLoopTurn();

}  // namespace velmoran::v8bridge
