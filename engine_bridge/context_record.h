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
};

// The record of a context; null when the context has none (yet or any more).
ContextRecord* RecordOf(v8::Local<v8::Context> context);
void SetRecord(v8::Local<v8::Context> context, ContextRecord* record);

}  // namespace velmoran::v8bridge
