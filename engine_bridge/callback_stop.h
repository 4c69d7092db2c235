// Ending script work that runs inside one of Node.js's callbacks (a timer, an immediate, a
// tick, an I/O callback, a promise continuation) without ending the process.
//
// Node.js runs those callbacks in callback scopes that check, when they close, that the script
// side left the stack of asynchronous contexts as it found it; a mismatch ends the process
// ("async hook stack has become corrupted"). A script ended by TerminateExecution inside such
// a callback runs none of its finally blocks and leaves the stack pushed. So a stop is taken
// on the isolate's thread, as an interrupt of the running script: it first lets that check pass
// in the script's context and then ends the script. The resume, back where no script runs,
// clears the context's stack and turns the check on again.
//
// Threads: RequestStop from any thread (a mutex guards the requests); the rest on the
// isolate's thread.
#pragma once

#include <v8.h>

namespace velmoran::v8bridge {

struct ContextRecord;

// Keeps, in the record, the environment's check flag of the asynchronous context stack and
// the function that clears that stack; `run` is the environment's vm.runInThisContext. An
// environment that offers neither is left as it is (a stop inside its callbacks then ends the
// process as before).
void KeepAsyncStackAccess(ContextRecord* record, v8::Local<v8::Context> context, v8::Local<v8::Function> run);

// Ends the script running in the isolate at its next check, or the next one it starts.
void RequestStop(v8::Isolate* isolate);
// Drops a request no script has taken, lets scripts run again and, where no script runs,
// mends the stacks of the contexts a stop was taken in.
void ResumeAfterStop(v8::Isolate* isolate);
// The isolate goes: its requests with it.
void ForgetStops(v8::Isolate* isolate);
// The record goes: nothing is mended in it any more.
void ForgetRelaxedRecord(ContextRecord* record);

}  // namespace velmoran::v8bridge
