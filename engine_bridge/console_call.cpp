/*
 * Runs one console call through two functions in turn, with the same receiver and arguments.
 * InstallConsoleCall makes the native function and leaves it on the global object under a
 * registered symbol; if making the function or its key fails, the context simply goes without it.
 */
#include "engine_bridge/console_call.h"

#include <vector>

namespace velmoran::v8bridge {

namespace {

void ConsoleCall(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  std::vector<v8::Local<v8::Value>> args;
  // The first two arguments are the functions, so the caller's own start at 2: for (f, g, "a", 7)
  // count is 2.
  for (int i = 2; i < info.Length(); ++i) args.push_back(info[i]);
  const int count = static_cast<int>(args.size());
  if (info.Length() > 0 && info[0]->IsFunction()) {
    v8::TryCatch trap(isolate);
    (void)info[0].As<v8::Function>()->Call(context, info.This(), count, args.data());
    // A terminated script stays terminated; any other failure of the engine's console is dropped.
    if (trap.HasTerminated()) {
      // Without this the termination would end at the trap and the second function would still be
      // called.
      trap.ReThrow();
      return;
    }
  }
  // The trap is closed by now, so an error from this function reaches the caller.
  if (info.Length() < 2 || !info[1]->IsFunction()) return;
  v8::Local<v8::Value> result;
  if (info[1].As<v8::Function>()->Call(context, info.This(), count, args.data()).ToLocal(&result))
    info.GetReturnValue().Set(result);
}

}  // namespace

void InstallConsoleCall(v8::Isolate* isolate, v8::Local<v8::Context> context) {
  v8::HandleScope scope(isolate);
  v8::Local<v8::Function> helper;
  if (!v8::Function::New(context, &ConsoleCall).ToLocal(&helper)) return;
  v8::Local<v8::String> name;
  if (!v8::String::NewFromUtf8(isolate, kConsoleCallKey).ToLocal(&name)) return;
  (void)context->Global()->DefineOwnProperty(context, v8::Symbol::For(isolate, name), helper, v8::DontEnum);
}

}  // namespace velmoran::v8bridge
