// The result of a native callback from a value record: what v8_function_result_set and
// v8_property_value_set deliver.
#pragma once

#include <v8.h>

#include <cmath>
#include <cstring>

#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

// Sets a double as the result; one that the engine keeps as a small integer is set as one, so
// that no number is made on the heap. Minus zero stays a double.
inline void SetDoubleResult(v8::ReturnValue<v8::Value>& result, double d) {
  if (d >= -2147483648.0 && d <= 2147483647.0) {
    auto i = static_cast<int32_t>(d);
    if (static_cast<double>(i) == d && !(i == 0 && std::signbit(d))) {
      result.Set(i);
      return;
    }
  }
  result.Set(d);
}

// A record of the 32-bit integer or double code (with a value) straight into the result, the
// common case of a native method's result; false, with nothing set, for any other record.
inline bool SetNumberResult(v8::ReturnValue<v8::Value>& result, const TArg* arg) {
  int32_t code = VELMORAN_V8_RECORD_GET(arg, _v8VType);
  if (code != kV8Int32 && code != kV8Double) return false;
  const void* ptr = VELMORAN_V8_RECORD_GET(arg, _v8VPtr);
  if (!ptr) return false;
  if (code == kV8Int32) {
    int32_t i;
    std::memcpy(&i, ptr, sizeof i);
    result.Set(i);
  } else {
    double d;
    std::memcpy(&d, ptr, sizeof d);
    SetDoubleResult(result, d);
  }
  return true;
}

// Sets the record's script value as the callback's result (undefined when the record gives
// none). Numbers, booleans and undefined go straight into the result; the conversion of the
// other codes runs in the context of the cell, or, for a Date without one, in the current
// context.
void SetCallbackResult(v8::Isolate* isolate, V8Context context, v8::ReturnValue<v8::Value> result,
                       const TArg* arg);

}  // namespace velmoran::v8bridge
