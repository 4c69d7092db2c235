// Callback-side exports used inside accessor and interceptor callbacks: the receiver, the value
// handed to a setter, the callback's result and an enumerator's list of names.
#include <v8.h>

#include "engine_bridge/callback_receiver.h"
#include "engine_bridge/callback_result.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/script_string.h"
#include "engine_bridge/value_conversion.h"

namespace velmoran::v8bridge {
namespace {

// Every kind of property callback information has the same layout; only the type of its
// return value differs, and these exports set only values that the callback kind accepts.
const v8::PropertyCallbackInfo<v8::Value>* InfoOf(V8PropertyCallbackInfo info) {
  // Nothing is copied: the result points at the engine's own callback information, which lives
  // only as long as the callback. A null handle stays null, so callers test info before they
  // follow the pointer.
  return reinterpret_cast<const v8::PropertyCallbackInfo<v8::Value>*>(info);
}

// An empty context handle falls back to the context the isolate is running in, normally that of
// the callback.
v8::Local<v8::Context> ConversionContext(v8::Isolate* isolate, V8Context context) {
  v8::Local<v8::Context> ctx = CellContext(isolate, context);
  return ctx.IsEmpty() ? isolate->GetCurrentContext() : ctx;
}

}  // namespace
}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT char16_t* v8_property_this_get(V8Isolate isolate, V8Context context,
                                                           V8PropertyCallbackInfo info, TArg* arg) {
  return ReceiverToRecordText("v8_property_this_get", isolate, context,
                              info ? InfoOf(info)->This() : v8::Local<v8::Object>(), arg);
}

// The incoming value is read straight from its handle, so the callback information is not needed
// and its parameter stays unnamed. Without an isolate or a value the record is cleared, so the
// host does not read what an earlier call left there.
extern "C" VELMORAN_V8_EXPORT char16_t* v8_property_value_get(V8Isolate isolate, V8Context context, void*,
                                                            V8Value value, TArg* arg) {
  return Guarded("v8_property_value_get", static_cast<char16_t*>(nullptr), [&]() -> char16_t* {
    v8::Isolate* iso = EngineIsolate(isolate);
    if (!iso || !value) {
      ClearRecord(arg);
      return nullptr;
    }
    return ValueToRecordText(iso, CellContext(iso, context), ValueAt(value), arg);
  });
}

extern "C" VELMORAN_V8_EXPORT int32_t v8_property_value_get_type(V8Isolate, V8Context, void*, V8Value value) {
  return Classify(ValueAt(value));
}

extern "C" VELMORAN_V8_EXPORT void v8_property_value_set(V8Isolate isolate, V8Context context,
                                                       V8PropertyCallbackInfo info, TArg* arg) {
  GuardedVoid("v8_property_value_set", [&] {
    v8::Isolate* iso = EngineIsolate(isolate);
    if (!iso || !info) return;
    // GetReturnValue() hands out a small view of the callback's result slot; writing through this
    // temporary sets the real result.
    SetCallbackResult(iso, context, InfoOf(info)->GetReturnValue(), arg);
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_property_enums_set(V8Isolate isolate, V8Context context,
                                                       V8PropertyCallbackInfo info, const char16_t* const* names,
                                                       int32_t count) {
  GuardedVoid("v8_property_enums_set", [&] {
    v8::Isolate* iso = EngineIsolate(isolate);
    if (!iso || !info) return;
    v8::Local<v8::Context> ctx = ConversionContext(iso, context);
    // A count of 0 with null names is valid and gives an empty array; a negative count, or a count
    // of 2 with null names, gives undefined.
    if (count < 0 || (count > 0 && !names) || ctx.IsEmpty()) {
      InfoOf(info)->GetReturnValue().SetUndefined();
      return;
    }
    v8::Local<v8::Array> list = v8::Array::New(iso, count);
    // The handles made in this loop go into the scope the engine keeps around a running callback,
    // so the export belongs inside one. With a count of 3 the indices 0, 1 and 2 are filled.
    for (int32_t i = 0; i < count; ++i) {
      // A failed store drops the partly filled list; the engine gets undefined, not a shortened
      // enumeration.
      if (list->Set(ctx, static_cast<uint32_t>(i), ScriptString(iso, names[i])).IsNothing()) {
        InfoOf(info)->GetReturnValue().SetUndefined();
        return;
      }
    }
    InfoOf(info)->GetReturnValue().Set(list);
  });
}
