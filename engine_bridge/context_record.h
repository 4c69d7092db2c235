// The library's record of one script context, kept in the context's embedder data slot 0.
// The record owns what a context's set-up made (its Node.js isolate data and environment, the
// functions kept from the environment's start) and its destructor undoes all of it, so that a
// failed v8_context_new and v8_context_free take down a context the same way.
//
// Threads: made, used and destroyed on the isolate's thread under the isolate's lock, inside
// a handle scope.
#pragma once

#include <node.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine_bridge/engine_state.h"
#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

constexpr int kContextRecordSlot = 0;

struct ContextRecord {
  ContextRecord(v8::Isolate* isolate_, int32_t context_id_, void* callback_data_, ErrorCallback error_callback_)
      : isolate(isolate_), context_id(context_id_), callback_data(callback_data_), error_callback(error_callback_) {}
  // Takes the record out of its context's slot (when it is still there), stops the environment
  // unless it was stopped, frees the environment and then its isolate data.
  ~ContextRecord();
  ContextRecord(const ContextRecord&) = delete;
  ContextRecord& operator=(const ContextRecord&) = delete;

  // Puts the record in the context's slot; the record remembers the context (weakly).
  void Bind(v8::Local<v8::Context> context);
  // Takes the record out of its context's slot again.
  void Unbind();
  // Stops the Node.js environment (once; later calls do nothing).
  void StopEnvironment();
  // The record's context; empty when it is gone. Needs a handle scope.
  v8::Local<v8::Context> Context() const;

  v8::Isolate* isolate = nullptr;
  int32_t context_id = 0;
  void* callback_data = nullptr;  // handed to every host callback running in this context
  node::IsolateData* isolate_data = nullptr;  // the environment's own (see engine_state.h)
  node::Environment* environment = nullptr;
  ErrorCallback error_callback = nullptr;
  v8::Global<v8::Function> eval_script;
  v8::Global<v8::Function> eval_module;
  v8::Global<v8::Function> file_url_to_path;
  v8::Global<v8::Function> path_to_file_url;
  void* inspector_client = nullptr;  // the context's debugger, or null
  // Errors of script work that no call caught, reported so far (see uncaught_error.h); a
  // call waiting for a promise stops when it grows.
  uint32_t uncaught_errors = 0;
  // The environment's check of its stack of asynchronous contexts and the function that
  // clears that stack, for a stop inside its callbacks (see callback_stop.h); null and empty
  // when the environment offers none. The check is off while async_check_relaxed.
  uint32_t* async_check = nullptr;
  uint32_t* async_stack_length = nullptr;
  uint32_t async_check_saved = 0;
  bool async_check_relaxed = false;
  v8::Global<v8::Array> async_resources;
  v8::Global<v8::Function> clear_async_stack;
  // Clears a timer whose callback a stop ended; the resource of that callback until the resume.
  v8::Global<v8::Function> clear_stopped_timer;
  v8::Global<v8::Value> stopped_resource;
  // The environment's flag of immediates still to run in its current round; null when the
  // environment offers none.
  uint32_t* immediates_outstanding = nullptr;

 private:
  v8::Global<v8::Context> context_;  // weak: the record never keeps its context alive
  bool stopped_ = false;
};

// The record of a context; null when the context has none (yet or any more).
ContextRecord* RecordOf(v8::Local<v8::Context> context);
// Sets (or, with null, removes) the record of a context, also in its isolate's cache.
void SetRecord(v8::Local<v8::Context> context, ContextRecord* record);

// A context that has held a record, for as long as it stays in the isolate's heap.
struct BoundContext {
  v8::Global<v8::Context> context;  // weak: dropped (with this entry) when the context is collected
  ContextRecord* record = nullptr;   // its record; null once the record was taken away
  struct RecordCache* cache = nullptr;
};

// The isolate's cache of CurrentRecord, in the isolate data slot kIsolateRecordCacheSlot;
// made with the isolate and dropped before it is disposed. Used under the isolate's lock.
struct RecordCache {
  v8::Global<v8::Context> context;  // weak: the cache never keeps a context alive
  ContextRecord* record = nullptr;
  // Every context of the isolate that has held a record and is not yet collected.
  std::vector<std::unique_ptr<BoundContext>> bound;
};
void AttachRecordCache(v8::Isolate* isolate);
void DropRecordCache(v8::Isolate* isolate);


// CurrentRecord for a context that the cache does not answer for: reads the context's
// embedder data and makes the cache answer for it.
ContextRecord* CurrentRecordMissed(v8::Isolate* isolate, v8::Local<v8::Context> context, RecordCache* cache);

// The record of the isolate's current context (null when none is current or it has no
// record). Native callbacks ask this on every call: the answer for the last context asked
// about is kept in the isolate's cache, so that a run of calls in one context reads the
// context's embedder data once.
inline ContextRecord* CurrentRecord(v8::Isolate* isolate) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (context.IsEmpty()) return nullptr;
  auto* cache = static_cast<RecordCache*>(isolate->GetData(kIsolateRecordCacheSlot));
  // A collected context empties the weak handle, which then matches no context.
  if (cache && cache->context == context) return cache->record;
  return CurrentRecordMissed(isolate, context, cache);
}

// The record for a native function callback (a constructor, method, static method or global
// function). The engine runs a function in the context it was made in, and the library's
// templates become functions only in contexts that hold (or held) a record; so while just one
// such context is in the isolate's heap, its record (null once taken away) is the answer,
// without asking the engine for the current context. Accessors and interceptors run in their
// caller's context and ask CurrentRecord.
inline ContextRecord* FunctionRecord(v8::Isolate* isolate) {
  auto* cache = static_cast<RecordCache*>(isolate->GetData(kIsolateRecordCacheSlot));
  if (cache && cache->bound.size() == 1) return cache->bound.front()->record;
  return CurrentRecord(isolate);
}

}  // namespace velmoran::v8bridge
