// The library's record of one script context, kept in the context's embedder data slot 0.
#pragma once

#include <node.h>

#include <cstdint>

#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

constexpr int kContextRecordSlot = 0;

struct ContextRecord {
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
};

// The record of a context; null when the context has none (yet or any more).
ContextRecord* RecordOf(v8::Local<v8::Context> context);
// Sets (or, with null, removes) the record of a context, also in its isolate's cache.
void SetRecord(v8::Local<v8::Context> context, ContextRecord* record);

// The record of the isolate's current context (null when none is current or it has no
// record). Native callbacks ask this on every call: the answer for the last context asked
// about is kept in the isolate's cache, so that a run of calls in one context reads the
// context's embedder data once.
ContextRecord* CurrentRecord(v8::Isolate* isolate);

// The isolate's cache of CurrentRecord, in the isolate data slot kIsolateRecordCacheSlot;
// made with the isolate and dropped before it is disposed. Used under the isolate's lock.
struct RecordCache {
  v8::Global<v8::Context> context;  // weak: the cache never keeps a context alive
  ContextRecord* record = nullptr;
};
void AttachRecordCache(v8::Isolate* isolate);
void DropRecordCache(v8::Isolate* isolate);

}  // namespace velmoran::v8bridge
