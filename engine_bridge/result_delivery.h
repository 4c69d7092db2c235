// The common tail of the call exports: report a caught exception, or deliver the value
// synchronously into the result record (waiting for a promise where asked) or through the
// call context's success callback.
#pragma once

#include <v8.h>

#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

enum class PromiseWait {
  kUntilSettledOrCaught,  // evaluations: stop as soon as the trap caught an exception
  kUntilSettled,          // function calls
  kNone,                  // member calls: a promise is delivered like any value
};

bool DeliverResult(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context, v8::TryCatch& trap,
                   v8::MaybeLocal<v8::Value> result, TArg* record, PromiseWait wait);

}  // namespace velmoran::v8bridge
