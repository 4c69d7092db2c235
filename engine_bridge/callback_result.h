// The result of a native callback from a value record: what v8_function_result_set and
// v8_property_value_set deliver.
#pragma once

#include <v8.h>

#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

// Sets the record's script value as the callback's result (undefined when the record gives
// none). Numbers, booleans and undefined go straight into the result; the conversion of the
// other codes runs in the context of the cell, or, for a Date without one, in the current
// context.
void SetCallbackResult(v8::Isolate* isolate, V8Context context, v8::ReturnValue<v8::Value> result,
                       const TArg* arg);

}  // namespace velmoran::v8bridge
