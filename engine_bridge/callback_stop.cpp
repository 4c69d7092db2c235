#include "engine_bridge/callback_stop.h"

#include <algorithm>
#include <set>
#include <vector>

#include "engine_bridge/context_record.h"
#include "platform/mutex.h"

namespace velmoran::v8bridge {

namespace {

// The isolates with a stop requested and not yet taken.
TMutex g_requests_lock;
std::set<v8::Isolate*> g_requests GUARDED_BY(g_requests_lock);

// The records of this thread's isolates whose check is off since a stop was taken in them.
thread_local std::vector<ContextRecord*> t_relaxed;

// The environment's async_wrap binding: its fields with the indices of the check flag and of
// the stack's length, the resources of the stack's entries, the function that clears the stack
// and one that clears a timer a stop ended in its callback (a timer not cleared would stay
// counted as one that keeps the loop alive, and a later lone timer would not); and the fields of
// the timers binding on immediates, whose third (kHasOutstanding) says that the round of
// immediates goes on: Node.js calls its round again while it is set, and a round a stop ended
// leaves it set (so the loop would call the ended round for ever).
constexpr const char* kAsyncStackAccessSource =
    "(() => { const { internalBinding } = require('internal/bootstrap/realm');"
    " const binding = internalBinding('async_wrap');"
    " const { clearTimeout } = require('timers');"
    " return [binding.async_hook_fields, binding.constants.kCheck, binding.constants.kStackLength,"
    " binding.execution_async_resources, require('internal/async_hooks').clearAsyncIdStack,"
    " (r) => { if (r !== null && typeof r === 'object' && '_onTimeout' in r && '_idleTimeout' in r)"
    " clearTimeout(r); }, internalBinding('timers').immediateInfo]; })()";

constexpr uint32_t kImmediatesOutstandingAt = 2;

// Whether a resource is an immediate's (its callback runs from the round of immediates).
bool IsImmediate(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> resource) {
  if (!resource->IsObject()) return false;
  v8::Local<v8::String> key = v8::String::NewFromUtf8Literal(isolate, "_onImmediate");
  return resource.As<v8::Object>()->HasOwnProperty(context, key).FromMaybe(false);
}

bool TakeRequest(v8::Isolate* isolate) {
  TMutexLock lock(g_requests_lock);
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
  // The resource of the callback the stop ends (a timer, for one), cleared at the resume.
  const uint32_t length = *record->async_stack_length;
  v8::HandleScope handles(isolate);
  v8::Local<v8::Value> resource;
  v8::Local<v8::Array> resources = record->async_resources.Get(isolate);
  if (length > 0 && resources->Get(context, length - 1).ToLocal(&resource))
    record->stopped_resource.Reset(isolate, resource);
  // A stop inside the round of immediates ends that round: the round is over, not to be
  // called again.
  if (!record->immediates_outstanding) return;
  for (uint32_t at = 0; at < length; ++at)
    if (resources->Get(context, at).ToLocal(&resource) && IsImmediate(isolate, context, resource)) {
      *record->immediates_outstanding = 0;
      return;
    }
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
    if (!record->stopped_resource.IsEmpty()) {
      v8::Local<v8::Value> args[] = {record->stopped_resource.Get(isolate)};
      (void)record->clear_stopped_timer.Get(isolate)->Call(context, v8::Undefined(isolate), 1, args);
    }
    (void)record->clear_async_stack.Get(isolate)->Call(context, v8::Undefined(isolate), 0, nullptr);
  }
  record->stopped_resource.Reset();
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
  v8::Local<v8::Value> fields, check, length, resources, clear, clear_timer, immediates;
  if (!parts->Get(context, 0).ToLocal(&fields) || !parts->Get(context, 1).ToLocal(&check) ||
      !parts->Get(context, 2).ToLocal(&length) || !parts->Get(context, 3).ToLocal(&resources) ||
      !parts->Get(context, 4).ToLocal(&clear) || !parts->Get(context, 5).ToLocal(&clear_timer) ||
      !fields->IsUint32Array() || !check->IsUint32() || !length->IsUint32() || !resources->IsArray() ||
      !clear->IsFunction() || !clear_timer->IsFunction())
    return;
  v8::Local<v8::Uint32Array> array = fields.As<v8::Uint32Array>();
  const uint32_t check_at = check.As<v8::Uint32>()->Value(), length_at = length.As<v8::Uint32>()->Value();
  if (check_at >= array->Length() || length_at >= array->Length()) return;
  // The binding's fields live as long as the environment, which the record owns.
  auto* base = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(array->Buffer()->GetBackingStore()->Data()) +
                                           array->ByteOffset());
  record->async_check = base + check_at;
  record->async_stack_length = base + length_at;
  record->async_resources.Reset(isolate, resources.As<v8::Array>());
  record->clear_async_stack.Reset(isolate, clear.As<v8::Function>());
  record->clear_stopped_timer.Reset(isolate, clear_timer.As<v8::Function>());
  if (parts->Get(context, 6).ToLocal(&immediates) && immediates->IsUint32Array() &&
      immediates.As<v8::Uint32Array>()->Length() > kImmediatesOutstandingAt) {
    v8::Local<v8::Uint32Array> info = immediates.As<v8::Uint32Array>();
    record->immediates_outstanding =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(info->Buffer()->GetBackingStore()->Data()) +
                                    info->ByteOffset()) +
        kImmediatesOutstandingAt;
  }
}

void RequestStop(v8::Isolate* isolate) {
  {
    TMutexLock lock(g_requests_lock);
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
