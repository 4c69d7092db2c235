// Conversion between script values and value records (TArg): classification into a type
// code, record into script value, script value into record, and clearing of records.
#pragma once

#include <v8.h>

#include <cstdint>
#include <cstring>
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

// A small integer (the engine's immediate integers, which need no heap number) into a record
// of the 32-bit integer or double code, read from the handle without a call into the engine,
// as the engine's own inline accessors read it. Returns false, and leaves the record alone,
// for any other value or code; ValueToRecord then gives the same result the long way.
inline bool SmallIntegerToRecord(v8::Local<v8::Value> value, TArg* arg) {
  using v8::internal::Internals;
  if (!arg || value.IsEmpty()) return false;
  int32_t code = VELMORAN_V8_RECORD_GET(arg, _v8VType);
  if (code != kV8Int32 && code != kV8Double) return false;
  auto raw = *reinterpret_cast<const v8::internal::Address*>(*value);
  if (Internals::HasHeapObjectTag(raw)) return false;
  int32_t number = Internals::SmiValue(raw);
  void* ptr = VELMORAN_V8_RECORD_GET(arg, _v8VPtr);
  if (!ptr) return true;
  if (code == kV8Int32) {
    std::memcpy(ptr, &number, sizeof number);
  } else {
    double d = number;
    std::memcpy(ptr, &d, sizeof d);
  }
  return true;
}

// The same with the error as a heap text (null on success), for the exports that return one.
char16_t* ValueToRecordText(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> value,
                            TArg* arg);

// Resets a record before a result is delivered (the holder is not freed).
void ClearRecord(TArg* arg);

}  // namespace velmoran::v8bridge
