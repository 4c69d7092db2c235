// Pieces shared by the exports that take a call context: the isolate and context of the call,
// script strings from UTF-16 texts, and the argument arrays of the call exports.
#pragma once

#include <v8.h>

#include <vector>

#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

inline v8::Isolate* IsolateOfCall(TCallContext* call) {
  return call ? static_cast<v8::Isolate*>(V8_RECORD_GET(call, _isolate)) : nullptr;
}

// A script string of a NUL-terminated UTF-16 text; the empty string for null.
v8::Local<v8::String> ScriptString(v8::Isolate* isolate, const char16_t* text);

// The script values of count value records, in order; a null record or one that gives no
// value becomes undefined.
std::vector<v8::Local<v8::Value>> ScriptArguments(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                                  int32_t count, TArg* const* args);

// Converts the value into the record; a mismatch is reported through the call context.
bool ConvertReporting(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                      v8::Local<v8::Value> value, TArg* record);

}  // namespace velmoran::v8bridge
