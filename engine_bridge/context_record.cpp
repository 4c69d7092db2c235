#include "engine_bridge/context_record.h"

#include "engine_bridge/callback_stop.h"
#include "engine_bridge/engine_state.h"

namespace velmoran::v8bridge {

namespace {

RecordCache* CacheOf(v8::Isolate* isolate) {
  return static_cast<RecordCache*>(isolate->GetData(kIsolateRecordCacheSlot));
}

void OnContextCollected(const v8::WeakCallbackInfo<BoundContext>& info) {
  BoundContext* gone = info.GetParameter();
  auto& bound = gone->cache->bound;
  for (auto it = bound.begin(); it != bound.end(); ++it) {
    if (it->get() == gone) {
      bound.erase(it);  // resets the weak handle, as the first pass must
      return;
    }
  }
}

// Keeps the list of contexts that have held a record up to date with a record change.
void TrackBinding(RecordCache* cache, v8::Isolate* isolate, v8::Local<v8::Context> context, ContextRecord* record) {
  for (auto& entry : cache->bound) {
    if (entry->context == context) {
      entry->record = record;
      return;
    }
  }
  if (!record) return;
  auto entry = std::make_unique<BoundContext>();
  entry->context.Reset(isolate, context);
  entry->context.SetWeak(entry.get(), &OnContextCollected, v8::WeakCallbackType::kParameter);
  entry->record = record;
  entry->cache = cache;
  cache->bound.push_back(std::move(entry));
}

}  // namespace

ContextRecord::~ContextRecord() {
  ForgetRelaxedRecord(this);
  Unbind();
  if (environment) {
    StopEnvironment();
    node::FreeEnvironment(environment);
  }
  if (isolate_data) node::FreeIsolateData(isolate_data);
  // Stopping an environment terminates the script running in the isolate; the isolate and its
  // other contexts go on.
  isolate->CancelTerminateExecution();
}

void ContextRecord::Bind(v8::Local<v8::Context> context) {
  context_.Reset(isolate, context);
  context_.SetWeak();
  SetRecord(context, this);
}

v8::Local<v8::Context> ContextRecord::Context() const {
  return context_.IsEmpty() ? v8::Local<v8::Context>() : context_.Get(isolate);
}

void ContextRecord::Unbind() {
  if (context_.IsEmpty()) return;
  v8::HandleScope handles(isolate);
  v8::Local<v8::Context> context = context_.Get(isolate);
  context_.Reset();
  if (RecordOf(context) == this) SetRecord(context, nullptr);
}

void ContextRecord::StopEnvironment() {
  if (stopped_ || !environment) return;
  stopped_ = true;
  node::Stop(environment);
}

ContextRecord* RecordOf(v8::Local<v8::Context> context) {
  if (context.IsEmpty() || context->GetNumberOfEmbedderDataFields() <= kContextRecordSlot) return nullptr;
  // A slot that never received a pointer still holds undefined.
  v8::Local<v8::Value> slot = context->GetEmbedderData(kContextRecordSlot);
  if (slot.IsEmpty() || slot->IsUndefined() || slot->IsNull()) return nullptr;
  return static_cast<ContextRecord*>(context->GetAlignedPointerFromEmbedderData(kContextRecordSlot));
}

void SetRecord(v8::Local<v8::Context> context, ContextRecord* record) {
  context->SetAlignedPointerInEmbedderData(kContextRecordSlot, record);
  v8::Isolate* isolate = context->GetIsolate();
  RecordCache* cache = CacheOf(isolate);
  if (!cache) return;
  if (cache->context == context) cache->record = record;
  TrackBinding(cache, isolate, context, record);
}

ContextRecord* CurrentRecordMissed(v8::Isolate* isolate, v8::Local<v8::Context> context, RecordCache* cache) {
  if (!cache) return RecordOf(context);
  ContextRecord* record = RecordOf(context);
  cache->context.Reset(isolate, context);
  cache->context.SetWeak();
  cache->record = record;
  return record;
}

void AttachRecordCache(v8::Isolate* isolate) {
  // The isolate's slot holds the cache; DropRecordCache frees it.
  if (!CacheOf(isolate)) isolate->SetData(kIsolateRecordCacheSlot, new RecordCache);
}

void DropRecordCache(v8::Isolate* isolate) {
  RecordCache* cache = CacheOf(isolate);
  if (!cache) return;
  isolate->SetData(kIsolateRecordCacheSlot, nullptr);
  cache->context.Reset();
  delete cache;  // taken from the isolate's slot, its owner
}

}  // namespace velmoran::v8bridge
