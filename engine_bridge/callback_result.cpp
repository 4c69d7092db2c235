/*
 * Delivers a record as a callback's return value, cheapest route first: numbers, then the other
 * direct codes, then the general conversion through a handle. A direct step that answers false has
 * left the result unset, so the next one can take over.
 */
#include "engine_bridge/callback_result.h"

#include <cstring>

#include "engine_bridge/handle_cell.h"
#include "engine_bridge/value_conversion.h"

namespace velmoran::v8bridge {

namespace {

// Copies the bytes rather than dereferencing, so the host's pointer needs no particular alignment.
template <class T>
T Read(const void* ptr) {
  T value;
  std::memcpy(&value, ptr, sizeof(T));
  return value;
}

// The numeric, boolean and undefined codes; false for the others.
bool SetDirect(v8::ReturnValue<v8::Value>& result, const TArg* arg) {
  if (SetNumberResult(result, arg)) return true;
  int32_t code = VELMORAN_V8_RECORD_GET(arg, _v8VType);
  if (code == kV8Undefined) {
    result.SetUndefined();
    return true;
  }
  // Undefined is settled before this point because it needs no data; other codes with a null
  // pointer fall through to RecordToValue.
  const void* ptr = VELMORAN_V8_RECORD_GET(arg, _v8VPtr);
  if (!ptr) return false;
  switch (code) {
    case kV8Boolean: result.Set(Read<uint8_t>(ptr) != 0); return true;
    case kV8Int8: result.Set(static_cast<int32_t>(Read<int8_t>(ptr))); return true;
    case kV8Uint8: result.Set(static_cast<int32_t>(Read<uint8_t>(ptr))); return true;
    case kV8Int16: result.Set(static_cast<int32_t>(Read<int16_t>(ptr))); return true;
    case kV8Uint16: result.Set(static_cast<int32_t>(Read<uint16_t>(ptr))); return true;
    // Stays unsigned: 4294967295 cast to int32_t like the narrower codes would arrive as -1.
    case kV8Uint32: result.Set(Read<uint32_t>(ptr)); return true;
    // Widening is exact, so 3.0f is set as the integer 3 and 0.5f stays a double.
    case kV8Float: SetDoubleResult(result, static_cast<double>(Read<float>(ptr))); return true;
    default: return false;
  }
}

}  // namespace

void SetCallbackResult(v8::Isolate* isolate, V8Context context, v8::ReturnValue<v8::Value> result,
                       const TArg* arg) {
  if (!arg) {
    result.SetUndefined();
    return;
  }
  if (SetDirect(result, arg)) return;
  v8::Local<v8::Context> ctx = CellContext(isolate, context);
  if (ctx.IsEmpty() && VELMORAN_V8_RECORD_GET(arg, _v8VType) == kV8Date) ctx = isolate->GetCurrentContext();
  v8::Local<v8::Value> value = RecordToValue(isolate, ctx, arg);
  if (value.IsEmpty()) value = v8::Undefined(isolate);
  result.Set(value);
}

}  // namespace velmoran::v8bridge
