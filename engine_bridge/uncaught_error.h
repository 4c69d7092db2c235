// Errors of script work that no call of the host waits for (timers, immediates, I/O callbacks,
// ticks, rejections nobody handles), and the library's own exception traps around its calls
// into script code.
//
// Node.js hands every error that reaches a verbose exception trap (its own around timers and
// callbacks, and the library's around the host's calls) to process._fatalException. Unless a
// listener takes the error, that marks the environment as exiting, runs its exit listeners,
// prints the error and asks the process to end; after an error of a timer it also leaves its
// stack of asynchronous contexts unbalanced, which Node.js answers by ending the process.
// Each context therefore gets its own process._fatalException while its environment loads:
// - an error that one of the library's traps is about to catch is left to that trap: the call
//   reports it, and Node.js's handler never sees it;
// - any other error is reported through the context's error callback, then handed to Node.js's
//   handler with an 'uncaughtException' listener in place, so that Node.js takes it as
//   handled, restores its state and goes on.
//
// Threads: the isolate's thread; a trap lives on its stack.
#pragma once

#include <v8.h>

#include "engine_bridge/context_record.h"

namespace velmoran::v8bridge {

// The verbose, message-capturing exception trap of an export that calls script code. While it
// is the innermost trap of the thread, an error that reaches Node.js's handler is the trap's
// own; should the trap end without having caught that error after all, the error is reported
// as uncaught.
class ExceptionTrap : public v8::TryCatch {
 public:
  ExceptionTrap(v8::Isolate* isolate, v8::Local<v8::Context> context);
  ~ExceptionTrap();
  ExceptionTrap(const ExceptionTrap&) = delete;
  ExceptionTrap& operator=(const ExceptionTrap&) = delete;

  // True, with the error kept, when the innermost trap of the thread belongs to the isolate.
  static bool Expects(v8::Isolate* isolate, v8::Local<v8::Value> error);

 private:
  v8::Isolate* isolate_;
  v8::Local<v8::Context> context_;
  v8::Global<v8::Value> expected_;
  ExceptionTrap* outer_;
};

// Marks a stretch in which the engine and Node.js run script work of their own (the message
// pump): an error within it belongs to no trap around it.
class EngineWork {
 public:
  EngineWork();
  ~EngineWork();
  EngineWork(const EngineWork&) = delete;
  EngineWork& operator=(const EngineWork&) = delete;

 private:
  ExceptionTrap* saved_;
};

// Reports an error no call caught through the context's error callback and counts it in the
// context's record.
void ReportUncaught(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> error);

// Run as a classic script in a context whose global "require" is set, it returns the function
// that installs the context's process._fatalException.
extern const char* const kUncaughtHandlingSource;

// Installs the handler, while the context's environment loads, through the function that
// kUncaughtHandlingSource returned. False when it failed.
bool InstallUncaughtHandling(v8::Local<v8::Context> context, v8::Local<v8::Value> install,
                             v8::Local<v8::Object> process);

}  // namespace velmoran::v8bridge
