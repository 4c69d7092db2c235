// Compiling and evaluating scripts in a context: v8_compile, v8_eval_script, v8_eval_module.
#include <v8.h>

#include "engine_bridge/call_arguments.h"
#include "engine_bridge/context_record.h"
#include "engine_bridge/entry_frame.h"
#include "engine_bridge/error_report.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/result_delivery.h"
#include "engine_bridge/uncaught_error.h"

namespace velmoran::v8bridge {
namespace {

// The script strings of a source and its script name; false, reported through the call
// context, when the engine cannot hold one of them.
bool SourceStrings(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context, const char16_t* source,
                   const char16_t* script_name, v8::Local<v8::String>& code, v8::Local<v8::String>& file) {
  // The && stops at the first string that fails, so a source that cannot be held is reported once
  // and the script name is not tried.
  return CallString(call, isolate, context, source).ToLocal(&code) &&
         CallString(call, isolate, context, script_name).ToLocal(&file);
}

// Shared body of both evaluating exports. The script is not compiled here: source and name go as
// strings to a function kept in the context's record, and DeliverResult turns the outcome into the
// result or a reported error.
uint8_t Evaluate(const char* name, bool module, TCallContext* call, const char16_t* script_name,
                 const char16_t* source, TArg* result) {
  return Guarded(name, uint8_t{0}, [&]() -> uint8_t {
    EntryFrame frame(call);
    if (!frame) return FailCall(call, u"No isolate given");
    v8::Isolate* isolate = frame.isolate();
    v8::Local<v8::Context> context = frame.context();
    ContextRecord* record = RecordOf(context);
    if (context.IsEmpty() || !record) return FailCall(call, u"No script context given");
    v8::Local<v8::String> code, file;
    if (!SourceStrings(call, isolate, context, source, script_name, code, file)) return 0;
    // Set up just before script code can run and kept alive past DeliverResult, which reads the
    // caught error from it. Its destructor then reports an error that was expected here but never
    // caught.
    ExceptionTrap trap(isolate, context);
    // The record keeps the functions in persistent handles; Get makes a local one that is valid
    // for this call.
    v8::Local<v8::Function> wrapper = (module ? record->eval_module : record->eval_script).Get(isolate);
    v8::Local<v8::Value> args[] = {code, file};
    // The value is empty when the function threw, so it is passed on unchecked, together with the
    // trap that holds the error.
    v8::MaybeLocal<v8::Value> value = wrapper->Call(context, v8::Undefined(isolate), 2, args);
    bool ok = DeliverResult(call, isolate, context, trap, value, result, PromiseWait::kUntilSettledOrCaught);
    return ok ? 1 : 0;
  });
}

}  // namespace
}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

// Checks the source for syntax errors without running it: the compiled script is dropped when the
// call returns. It compiles as a classic script, so a top-level import or export statement fails
// here although v8_eval_module is a separate way in for modules.
extern "C" VELMORAN_V8_EXPORT uint8_t v8_compile(TCallContext* call, const char16_t* script_name,
                                               const char16_t* source) {
  return Guarded("v8_compile", uint8_t{0}, [&]() -> uint8_t {
    EntryFrame frame(call);
    if (!frame) return FailCall(call, u"No isolate given");
    if (!frame.has_context()) return FailCall(call, u"No script context given");
    v8::Isolate* isolate = frame.isolate();
    v8::Local<v8::Context> context = frame.context();
    v8::Local<v8::String> code, file;
    if (!SourceStrings(call, isolate, context, source, script_name, code, file)) return 0;
    ExceptionTrap trap(isolate, context);
    // The origin ties the script name to the source, so a syntax error's position names the host's
    // script.
    v8::ScriptOrigin origin(isolate, file);
    v8::ScriptCompiler::Source compile_source(code, origin);
    v8::Local<v8::Script> script;
    // An empty handle means that compilation threw; the trap still holds the error and must be
    // read before it goes out of scope.
    if (!v8::ScriptCompiler::Compile(context, &compile_source, v8::ScriptCompiler::kNoCompileOptions)
             .ToLocal(&script)) {
      ReportFromTrap(call, isolate, context, trap);
      return 0;
    }
    return 1;
  });
}

extern "C" VELMORAN_V8_EXPORT uint8_t v8_eval_script(TCallContext* call, const char16_t* script_name,
                                                   const char16_t* source, TArg* result) {
  return Evaluate("v8_eval_script", false, call, script_name, source, result);
}

extern "C" VELMORAN_V8_EXPORT uint8_t v8_eval_module(TCallContext* call, const char16_t* script_name,
                                                   const char16_t* source, TArg* result) {
  return Evaluate("v8_eval_module", true, call, script_name, source, result);
}
