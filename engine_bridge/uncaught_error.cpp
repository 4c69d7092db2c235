/*
 * Decides whether a script error belongs to a host call in progress or to nobody, and reports the
 * latter. Traps on one thread form a chain through innermost_trap; the replaced
 * process._fatalException asks the innermost one whether it expects the error. If so, the trap
 * keeps it until its destructor compares it with what was caught; otherwise it is reported and
 * passed to Node.js's own handler.
 */
#include "engine_bridge/uncaught_error.h"

#include "engine_bridge/error_report.h"
#include "engine_bridge/inspector_client.h"

namespace velmoran::v8bridge {

// Should a listener of the script's own throw, Node.js's handler stops half-way: the thrown
// error is reported too, and the stack of asynchronous contexts is emptied as Node.js does
// after a handled error.
const char* const kUncaughtHandlingSource = R"JS((() => {
  'use strict';
  const { clearAsyncIdStack } = require('internal/async_hooks');
  return (process, caughtByHost, report) => {
    const handle = process._fatalException;
    const keepRunning = () => {};
    process._fatalException = function fatalException(error, fromPromise) {
      if (caughtByHost(error)) return true;
      report(error);
      try {
        if (process.listenerCount('uncaughtException') === 0) process.on('uncaughtException', keepRunning);
        return handle.call(this, error, fromPromise);
      } catch (thrown) {
        report(thrown);
        clearAsyncIdStack();
        return true;
      }
    };
  };
})())JS";

namespace {

// Traps and EngineWork objects save and restore this pointer, so they must end in reverse order of
// their creation, as stack objects do.
thread_local ExceptionTrap* innermost_trap = nullptr;

v8::Local<v8::Value> FirstArgument(const v8::FunctionCallbackInfo<v8::Value>& info) {
  return info.Length() > 0 ? info[0] : v8::Undefined(info.GetIsolate()).As<v8::Value>();
}

void CaughtByHost(const v8::FunctionCallbackInfo<v8::Value>& info) {
  info.GetReturnValue().Set(ExceptionTrap::Expects(info.GetIsolate(), FirstArgument(info)));
}

void Report(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  ReportUncaught(isolate, isolate->GetCurrentContext(), FirstArgument(info));
}

}  // namespace

ExceptionTrap::ExceptionTrap(v8::Isolate* isolate, v8::Local<v8::Context> context)
    : v8::TryCatch(isolate), isolate_(isolate), context_(context), outer_(innermost_trap) {
  // Verbose makes V8 pass the error to message listeners although it is caught here, which is how
  // it reaches Node.js's handler.
  SetVerbose(true);
  SetCaptureMessage(true);
  innermost_trap = this;
}

ExceptionTrap::~ExceptionTrap() {
  // Unlinked first, so that an error raised while reporting below is not assigned to this dying
  // trap.
  innermost_trap = outer_;
  if (expected_.IsEmpty()) return;
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Value> expected = expected_.Get(isolate_);
  expected_.Reset();
  v8::Local<v8::Value> caught = Exception();
  // The call caught the very error it was expected to, and reports it itself.
  if (!caught.IsEmpty() && caught->StrictEquals(expected)) return;
  ReportUncaught(isolate_, context_, expected);
}

bool ExceptionTrap::Expects(v8::Isolate* isolate, v8::Local<v8::Value> error) {
  ExceptionTrap* trap = innermost_trap;
  // A trap of another isolate on this thread cannot catch the error, so it counts as uncaught.
  if (!trap || trap->isolate_ != isolate) return false;
  // A trap ends its call once it caught an error; an error it kept before was another one's.
  if (!trap->expected_.IsEmpty()) ReportUncaught(isolate, trap->context_, trap->expected_.Get(isolate));
  // Example: with A kept and B arriving, A is reported as uncaught and B takes its place; the
  // destructor then settles B.
  trap->expected_.Reset(isolate, error);
  return true;
}

EngineWork::EngineWork() : saved_(innermost_trap) {
  // With no innermost trap, Expects returns false and errors take the uncaught path.
  innermost_trap = nullptr;
}

EngineWork::~EngineWork() {
  innermost_trap = saved_;
}

void ReportUncaught(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> error) {
  ContextRecord* record = RecordOf(context);
  // A context without a record has no counter and no inspector client, so nothing is reported.
  if (!record) return;
  ++record->uncaught_errors;
  ExceptionThrownIn(record->inspector_client, context, error);
  ReportFromException(isolate, context, error);
}

bool InstallUncaughtHandling(v8::Local<v8::Context> context, v8::Local<v8::Value> install,
                             v8::Local<v8::Object> process) {
  v8::Local<v8::Function> caught_by_host, report;
  // The type is checked before As, which does not convert a value that is not a function.
  if (!install->IsFunction() || !v8::Function::New(context, CaughtByHost).ToLocal(&caught_by_host) ||
      !v8::Function::New(context, Report).ToLocal(&report))
    return false;
  // The order must match the parameters of the function in kUncaughtHandlingSource: process,
  // caughtByHost, report.
  v8::Local<v8::Value> args[] = {process, caught_by_host, report};
  // That function returns undefined, which is still a non-empty handle; only a throw gives an
  // empty one and so false.
  return !install.As<v8::Function>()->Call(context, v8::Undefined(context->GetIsolate()), 3, args).IsEmpty();
}

}  // namespace velmoran::v8bridge
