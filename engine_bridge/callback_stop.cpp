#include "engine_bridge/callback_stop.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "engine_bridge/context_record.h"

namespace velmoran::v8bridge {

namespace {

// The isolates with a stop requested and not yet taken.
std::mutex g_requests_lock;
std::set<v8::Isolate*> g_requests;

// The records of this thread's isolates whose check is off since a stop was taken in them.
thread_local std::vector<ContextRecord*> t_relaxed;

// The environment's async_wrap binding: its check flag and the function that clears the stack.
constexpr const char* kAsyncStackAccessSource =
    "(() => { const { internalBinding } = require('internal/bootstrap/loaders');"
    " const binding = internalBinding('async_wrap');"
    " return [binding.async_hook_fields, binding.constants.kCheck,"
    " require('internal/async_hooks').clearAsyncIdStack]; })()";

bool TakeRequest(v8::Isolate* isolate) {
  std::lock_guard lock(g_requests_lock);
  return g_requests.erase(isolate) > 0;
}

// Lets the check of the stack pass in the context of the running script, until the resume.
void RelaxCheck(v8::Isolate* isolate) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  ContextRecord* record = context.IsEmpty() ? nullptr : RecordOf(context);
  if (!record || !record->async_check || record->async_check_relaxed) return;
  record->async_check_saved = *record->async_check;
  *record->async_check = 0;
  record->async_check_relaxed = true;
  t_relaxed.push_back(record);
}

void OnStopInterrupt(v8::Isolate* isolate, void*) {
  if (!TakeRequest(isolate)) return;  // resumed meanwhile
  RelaxCheck(isolate);
  isolate->TerminateExecution();
}

// Where no script runs, the stack of the record's environment is empty: cleared, and checked
// again from now on.
void Mend(v8::Isolate* isolate, ContextRecord* record) {
  v8::HandleScope handles(isolate);
  v8::Local<v8::Context> context = record->Context();
  if (!context.IsEmpty() && !record->clear_async_stack.IsEmpty()) {
    v8::Context::Scope scope(context);
    v8::TryCatch trap(isolate);
    (void)record->clear_async_stack.Get(isolate)->Call(context, v8::Undefined(isolate), 0, nullptr);
  }
  *record->async_check = record->async_check_saved;
  record->async_check_relaxed = false;
}

}  // namespace

void KeepAsyncStackAccess(ContextRecord* record, v8::Local<v8::Context> context, v8::Local<v8::Function> run) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::TryCatch trap(isolate);
  v8::Local<v8::Value> args[] = {v8::String::NewFromUtf8(isolate, kAsyncStackAccessSource).ToLocalChecked()};
  v8::Local<v8::Value> got;
  if (!run->Call(context, v8::Undefined(isolate), 1, args).ToLocal(&got) || !got->IsArray()) return;
  v8::Local<v8::Array> parts = got.As<v8::Array>();
  v8::Local<v8::Value> fields, index, clear;
  if (!parts->Get(context, 0).ToLocal(&fields) || !parts->Get(context, 1).ToLocal(&index) ||
      !parts->Get(context, 2).ToLocal(&clear) || !fields->IsUint32Array() || !index->IsUint32() ||
      !clear->IsFunction())
    return;
  v8::Local<v8::Uint32Array> array = fields.As<v8::Uint32Array>();
  const uint32_t at = index.As<v8::Uint32>()->Value();
  if (at >= array->Length()) return;
  // The binding's fields live as long as the environment, which the record owns.
  auto* base = static_cast<uint8_t*>(array->Buffer()->GetBackingStore()->Data()) + array->ByteOffset();
  record->async_check = reinterpret_cast<uint32_t*>(base) + at;
  record->clear_async_stack.Reset(isolate, clear.As<v8::Function>());
}

void RequestStop(v8::Isolate* isolate) {
  {
    std::lock_guard lock(g_requests_lock);
    g_requests.insert(isolate);
  }
  isolate->RequestInterrupt(&OnStopInterrupt, nullptr);
}

void ResumeAfterStop(v8::Isolate* isolate) {
  TakeRequest(isolate);
  isolate->CancelTerminateExecution();
  // Inside a script (a host's native function) the stacks are still in use: mended later.
  if (isolate->InContext() && v8::StackTrace::CurrentStackTrace(isolate, 1)->GetFrameCount() > 0) return;
  std::vector<ContextRecord*> relaxed;
  for (ContextRecord* record : t_relaxed)
    if (record->isolate == isolate) relaxed.push_back(record);
  t_relaxed.erase(std::remove_if(t_relaxed.begin(), t_relaxed.end(),
                                 [isolate](ContextRecord* record) { return record->isolate == isolate; }),
                  t_relaxed.end());
  for (ContextRecord* record : relaxed) Mend(isolate, record);
}

void ForgetStops(v8::Isolate* isolate) { TakeRequest(isolate); }

void ForgetRelaxedRecord(ContextRecord* record) {
  t_relaxed.erase(std::remove(t_relaxed.begin(), t_relaxed.end(), record), t_relaxed.end());
}

}  // namespace velmoran::v8bridge
