// Callback-side reading of a value handed to the host (a success callback's result, an
// argument): v8_value_get and v8_value_get_type. They take no lock and open no scope.
#include <v8.h>

#include "engine_bridge/handle_cell.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/value_conversion.h"

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT char16_t* v8_value_get(V8Isolate isolate, V8Context context, void*, V8Value value,
                                                   TArg* arg) {
  return Guarded("v8_value_get", static_cast<char16_t*>(nullptr), [&]() -> char16_t* {
    v8::Isolate* iso = EngineIsolate(isolate);
    if (!value || !iso) {
      ClearRecord(arg);
      return nullptr;
    }
    return ValueToRecordText(iso, CellContext(iso, context), ValueAt(value), arg);
  });
}

extern "C" VELMORAN_V8_EXPORT int32_t v8_value_get_type(V8Isolate, V8Context, void*, V8Value value) {
  return Classify(ValueAt(value));
}
