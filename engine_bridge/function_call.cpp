// Calling script functions and constructors from the host: v8_function_call and
// v8_constructor_call.
#include <v8.h>

#include "engine_bridge/call_arguments.h"
#include "engine_bridge/entry_frame.h"
#include "engine_bridge/error_report.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/result_delivery.h"
#include "engine_bridge/uncaught_error.h"
#include "engine_bridge/value_conversion.h"

using namespace velmoran::v8bridge;

namespace {

// Hands back the object in a cell, or an empty handle for a null cell, an empty slot or a
// primitive value. It does not test whether the object can be called: v8_function_call asks
// IsCallable itself, while v8_constructor_call leaves a plain object to fail in the engine.
v8::Local<v8::Object> CallableIn(v8::Isolate* isolate, const void* cell) {
  v8::Local<v8::Value> value = CellValue(isolate, cell);
  if (value.IsEmpty() || !value->IsObject()) return {};
  return value.As<v8::Object>();
}

}  // namespace

extern "C" VELMORAN_V8_EXPORT uint8_t v8_function_call(TCallContext* call, V8Object receiver, V8Object function,
                                                     TArg* result, int32_t count, TArg* const* args) {
  return Guarded("v8_function_call", uint8_t{0}, [&]() -> uint8_t {
    EntryFrame frame(call);
    if (!frame) return FailCall(call, u"No isolate given");
    // ReportFromText needs an isolate and a context, so failures up to here go through FailCall,
    // which takes the call and a text alone.
    if (!frame.has_context()) return FailCall(call, u"No script context given");
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Context> ctx = frame.context();
    // Cleared before anything can fail in script terms, so a return of 0 from here on leaves no
    // value of an earlier call in the record.
    ClearRecord(result);
    v8::Local<v8::Object> fn = CallableIn(iso, function);
    if (fn.IsEmpty() || !fn->IsCallable()) {
      ReportFromText(call, iso, ctx, u"Called non-existent function");
      return 0;
    }
    std::vector<v8::Local<v8::Value>> argv;
    if (!ScriptArguments(call, iso, ctx, count, args, argv)) return 0;
    ExceptionTrap trap(iso, ctx);
    // No receiver: the global object. A receiver cell whose object is gone: undefined.
    v8::Local<v8::Value> self;
    if (!receiver) self = ctx->Global();
    else self = CellValue(iso, receiver);
    // The engine needs a filled handle as receiver, and CellValue may give an empty one.
    if (self.IsEmpty()) self = v8::Undefined(iso);
    v8::MaybeLocal<v8::Value> value = fn->CallAsFunction(ctx, self, static_cast<int>(argv.size()), argv.data());
    // An empty value, left when the script threw, is not tested here: DeliverResult gets it
    // together with the trap.
    return DeliverResult(call, iso, ctx, trap, value, result, PromiseWait::kUntilSettled) ? 1 : 0;
  });
}

extern "C" VELMORAN_V8_EXPORT uint8_t v8_constructor_call(TCallContext* call, V8ClassConstructor constructor,
                                                        TArg* result, int32_t count, TArg* const* args) {
  return Guarded("v8_constructor_call", uint8_t{0}, [&]() -> uint8_t {
    EntryFrame frame(call);
    if (!frame) return FailCall(call, u"No isolate given");
    if (!frame.has_context()) return FailCall(call, u"No script context given");
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Context> ctx = frame.context();
    ClearRecord(result);
    v8::Local<v8::Object> ctor = CallableIn(iso, constructor);
    if (ctor.IsEmpty()) {
      ReportFromText(call, iso, ctx, u"Called non-existent function");
      return 0;
    }
    std::vector<v8::Local<v8::Value>> argv;
    if (!ScriptArguments(call, iso, ctx, count, args, argv)) return 0;
    ExceptionTrap trap(iso, ctx);
    v8::Local<v8::Value> instance;
    // Success needs both an instance and an untouched trap; otherwise control falls through to
    // ReportFromTrap. The instance is converted as it is, with no PromiseWait as in
    // v8_function_call.
    if (ctor->CallAsConstructor(ctx, static_cast<int>(argv.size()), argv.data()).ToLocal(&instance) &&
        !trap.HasCaught())
      return ConvertReporting(call, iso, ctx, instance, result) ? 1 : 0;
    ReportFromTrap(call, iso, ctx, trap);
    return 0;
  });
}
