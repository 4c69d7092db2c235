// Pieces shared by the exports that take a call context: the isolate and context of the call,
// script strings of the host's texts, and the argument arrays of the call exports.
#pragma once

#include <v8.h>

#include <vector>

#include "engine_bridge/script_string.h"
#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

// Fails a call whose isolate or context cannot be used: the text goes to its _error only.
uint8_t FailCall(TCallContext* call, const char16_t* text);

// The script string of a host text (the empty string for null); a text the engine cannot hold
// is reported through the call context and gives the empty handle.
v8::MaybeLocal<v8::String> CallString(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                                      const char16_t* text);

// The script value of a record; a value the engine cannot hold is reported through the call
// context and gives false.
bool CallValue(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context, const TArg* record,
               v8::Local<v8::Value>& value);

// The script values of count value records, in order; a null record or one that gives no
// value becomes undefined. False, with the report made, when a value cannot be held.
bool ScriptArguments(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context, int32_t count,
                     TArg* const* args, std::vector<v8::Local<v8::Value>>& values);

// Converts the value into the record; a mismatch is reported through the call context.
bool ConvertReporting(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                      v8::Local<v8::Value> value, TArg* record);

}  // namespace velmoran::v8bridge
