// The wait between pumps: blocks the isolate's thread until the next thing can happen (a due
// timer or I/O of the isolate's event loop, a task handed to the isolate by another thread,
// a debugger message, the host's own wake descriptor), instead of polling on a fixed sleep.
//
// The event loop registers the I/O that script code started only at its next turn, so the
// wait trusts the loop's descriptor only when no script code ran since the pump last left the
// loop settled (a pass of the pump in which no script ran and nothing was ready); otherwise
// it returns at once and the caller pumps again. Script runs are counted per thread (one
// isolate and its loop belong to one thread).
//
// Threads: the isolate's thread; the count of script runs is kept per thread.
#pragma once

#include <v8.h>

#include <cstdint>

struct uv_loop_s;

namespace velmoran::v8bridge {

// Counts the isolate's script runs and microtask checkpoints from now on; called once, where
// the isolate is made.
void CountScriptRuns(v8::Isolate* isolate);
// The calling thread's count of finished outermost script runs.
uint64_t ScriptRuns();
// The pump left the loop settled after `runs` script runs.
void NoteSettled(uint64_t runs);

// Whether a microtask checkpoint of this isolate ended after the last script run of the thread
// (of any isolate), so that nothing can have been queued since: a call into the engine that may run script code or settle a promise
// counts as a run, and Node.js ends each callback of its own (a timer, I/O, a platform task)
// with such a checkpoint and, when ticks or rejections wait, a run that handles them.
bool DrainedSinceLastRun(v8::Isolate* isolate);
// A checkpoint that ran outside Node.js's handling of ticks may have left ticks or
// rejections behind: the next one must not be skipped.
void NoteUndrained();

// Whether the loop has work that can run now (its time-out to the next event is 0).
bool ReadyNow(uv_loop_s* loop);

// The library keeps a check and a prepare handle of its own on the isolate's loop, started
// and not referenced, that note where each turn stands; made at the first pump.
void PrepareLoopService(v8::Isolate* isolate, uv_loop_s* loop);
// Called before a turn of the loop, for QuietSinceRegistration to tell about it.
void BeginTurn();
// Whether, since the turn begun last registered the I/O that script code started (just before
// its I/O phase), no script code ran and no callback of Node.js's did (I/O, a task handed
// over): then the loop's descriptor watches all there is, and no further turn is needed to
// register it.
bool QuietSinceRegistration();

// A loop that is not alive (nothing referenced keeps it running) makes no turns, so what its
// descriptor reports would stay there: a task handed over from another thread, a debugger
// message. Referenced for one turn, the library's check handle lets that turn take such an
// event off. When the loop is not alive but its descriptor is readable, runs one such turn.
void ServiceIdleLoop(v8::Isolate* isolate, uv_loop_s* loop);
// Takes the isolate's handle off it (before the isolate is disposed), and closes it on the
// loop (before the loop is closed).
void* TakeLoopService(v8::Isolate* isolate);
void CloseLoopService(uv_loop_s* loop, void* service);

// Blocks until the isolate's loop has an event, `wake_fd` (-1: none) is readable or
// `timeout_ms` passed (-1: no limit but the loop's next timer). Answers false at the
// time-out. Runs no script code and takes no lock.
bool WaitForEvents(v8::Isolate* isolate, int wake_fd, int32_t timeout_ms);

}  // namespace velmoran::v8bridge
