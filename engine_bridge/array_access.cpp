// Script arrays from the host's side: v8_array_new, v8_array_length, v8_array_get, v8_array_set.
#include <v8.h>

#include "engine_bridge/entry_frame.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/value_conversion.h"

using namespace velmoran::v8bridge;

namespace {

v8::Local<v8::Object> ObjectIn(v8::Isolate* isolate, const void* cell) {
  v8::Local<v8::Value> value = CellValue(isolate, cell);
  if (value.IsEmpty() || !value->IsObject()) return {};
  return value.As<v8::Object>();
}

// The engine allocates the elements of an array made with a length at once, and ends the
// process when it cannot. Up to this length (8 MB of elements) an array gets its elements so;
// a longer one holds only its length, as a long array made by `new Array(length)` in a script
// does.
constexpr int32_t kElementsAtOnce = 1 << 20;

v8::Local<v8::Array> NewArray(v8::Isolate* isolate, v8::Local<v8::Context> context, int32_t length) {
  if (length <= kElementsAtOnce) return v8::Array::New(isolate, length > 0 ? length : 0);
  v8::Local<v8::Array> array = v8::Array::New(isolate, 0);
  v8::TryCatch trap(isolate);
  (void)array->Set(context, v8::String::NewFromUtf8Literal(isolate, "length"), v8::Integer::New(isolate, length))
      .IsNothing();
  return array;
}

}  // namespace

extern "C" VELMORAN_V8_EXPORT V8Object v8_array_new(V8Isolate isolate, V8Context context, int32_t length) {
  return Guarded("v8_array_new", static_cast<V8Object>(nullptr), [&]() -> V8Object {
    EntryFrame frame(isolate, context, EntryFrame::kEnterContext);
    if (!frame) return nullptr;
    v8::Isolate* iso = frame.isolate();
    // The engine makes arrays only in a context: without one the cell is empty.
    if (!frame.has_context()) return NewHandle<V8Object>(iso, v8::Local<v8::Data>());
    return NewHandle<V8Object>(iso, NewArray(iso, frame.context(), length));
  });
}

extern "C" VELMORAN_V8_EXPORT uint32_t v8_array_length(V8Isolate isolate, void*, V8Object array) {
  return Guarded("v8_array_length", uint32_t{0}, [&]() -> uint32_t {
    EntryFrame frame(isolate);
    if (!frame) return 0;
    v8::Local<v8::Value> value = CellValue(frame.isolate(), array);
    if (value.IsEmpty() || !value->IsArray()) return 0;
    return value.As<v8::Array>()->Length();
  });
}

extern "C" VELMORAN_V8_EXPORT char16_t* v8_array_get(V8Isolate isolate, V8Context context, V8Object array,
                                                   uint32_t index, TArg* arg) {
  return Guarded("v8_array_get", static_cast<char16_t*>(nullptr), [&]() -> char16_t* {
    EntryFrame frame(isolate, context, EntryFrame::kReadContext);
    if (!frame) return nullptr;
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Context> ctx = frame.context();
    v8::Local<v8::Object> obj = ObjectIn(iso, array);
    v8::Local<v8::Value> value;
    if (!obj.IsEmpty() && !ctx.IsEmpty()) {
      v8::TryCatch trap(iso);
      if (!obj->Get(ctx, index).ToLocal(&value)) value = {};
    }
    if (value.IsEmpty()) {
      ClearRecord(arg);
      return nullptr;
    }
    return ValueToRecordText(iso, ctx, value, arg);
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_array_set(V8Isolate isolate, V8Context context, V8Object array, uint32_t index,
                                              TArg* arg) {
  GuardedVoid("v8_array_set", [&] {
    EntryFrame frame(isolate, context, EntryFrame::kEnterContext);
    if (!frame) return;
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Context> ctx = frame.context();
    v8::Local<v8::Object> obj = ObjectIn(iso, array);
    if (obj.IsEmpty() || ctx.IsEmpty()) return;
    v8::Local<v8::Value> value = RecordToValue(iso, ctx, arg);
    if (value.IsEmpty()) value = v8::Undefined(iso);
    // A refused store is dropped.
    v8::TryCatch trap(iso);
    (void)obj->Set(ctx, index, value).IsNothing();
  });
}
