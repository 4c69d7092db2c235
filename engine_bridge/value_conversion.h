// Conversion between script values and value records (TArg): classification into a type
// code, record into script value, script value into record, and clearing of records.
#pragma once

#include <v8.h>

#include <cstdint>
#include <string>

#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

// The type code that describes the value (0 for an empty value, null or undefined).
int32_t Classify(v8::Local<v8::Value> value);

// The name of a type code as the library's messages use it ("Int32", "Date", ...).
std::string TypeName(int32_t code);

// The script value of a record. The context may be empty where none exists (template
// constants): a Date then gives undefined. A cell that holds nothing gives the empty value.
// A text longer than the engine can hold gives undefined, and its report in error when given.
v8::Local<v8::Value> RecordToValue(v8::Isolate* isolate, v8::Local<v8::Context> context, const TArg* arg,
                                   std::u16string* error = nullptr);

// Delivers the value into the record. Returns the mismatch text when the value does not fit
// the record's code, else an empty text. Only the text codes need a context; given an empty
// one they use the current context.
std::u16string ValueToRecord(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> value,
                             TArg* arg);

// The same with the error as a heap text (null on success), for the exports that return one.
char16_t* ValueToRecordText(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> value,
                            TArg* arg);

// Resets a record before a result is delivered (the holder is not freed).
void ClearRecord(TArg* arg);

}  // namespace velmoran::v8bridge
