// The steps that the property families (instance, static, named and indexed access) share:
// the value of a read crosses into the script through a record of the value type, an
// assigned value comes out of the script through a record prepared for it (a value of the
// wrong script type raises the library's conversion text, "Expected js type is ..."), and
// every error inside a callback becomes a script Error with its message (the error step of
// the method families).
//
// Threads: the script's thread; property access has no asynchronous form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/binding/engine/call_context.h"
#include "client/binding/templates/member_templates.h"
#include "client/binding/engine/v8_context.h"
#include "client/marshalling/member_call.h"
#include "client/marshalling/value_record.h"
#include "engine_bridge/v8_api.h"

namespace velmoran::property_call {

// Raises: the property or access was used on an object without a native object of the class.
[[noreturn]] void RaiseForeignHolder(const TClassPropertyTemplate& member);

// The native object behind the accessed instance as a T; raises for none or another class.
template <class T>
T* Target(v8bridge::ExternalObject obj, const TClassPropertyTemplate& member) {
  T* target = obj ? dynamic_cast<T*>(static_cast<TObject*>(obj)) : nullptr;
  if (!target) RaiseForeignHolder(member);
  return target;
}

// The value type of a registration record: its code, and the engine's class template for
// V's native class (nil for values that are no native objects).
template <class V, class Record>
void FillValueType(Record& record, Tv8Engine* engine) {
  VELMORAN_V8_RECORD_SET(&record, _type, V8TypeOf<V>());
  VELMORAN_V8_RECORD_SET(&record, _type_template, member_call::ResultTemplate<V>(engine));
}

// Answers a read with the value. The record's class template is passed in and out, so one
// that the conversion resolves for a returned object is kept for the next read.
template <class V, class Record>
void Answer(Tv8Context* context, v8bridge::V8PropertyCallbackInfo info, Record* record, const V& value) {
  TArg<V> holder;
  void* valueTemplate = VELMORAN_V8_RECORD_GET(record, _type_template);
  TArg<V>::PropertyReturn(context, info, VELMORAN_V8_RECORD_GET(record, _type), valueTemplate, holder, value);
  VELMORAN_V8_RECORD_SET(record, _type_template, valueTemplate);
}

// Answers an enumeration with the names, in order (none: an empty list).
void AnswerNames(Tv8Context* context, v8bridge::V8PropertyCallbackInfo info, const std::vector<std::string>& names);

// Converts the value assigned in a setter callback as V and hands it to the setter; a value
// of the wrong type raises and the setter is not called.
template <class V, class Record, class Setter>
void Assign(Tv8Context* context, v8bridge::V8PropertyCallbackInfo info, v8bridge::V8Value value, const Record* record,
            Setter&& setter) {
  TArg<V> holder;
  TArg<V>::PropertyValue(context, info, value, holder, VELMORAN_V8_RECORD_GET(record, _type));
  setter(holder._v);
}

// Runs the body of a callback with the error step around it.
template <class Body>
void Guard(Tv8Context* context, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    member_call::ThrowCurrent(context);
  }
}

}  // namespace velmoran::property_call
