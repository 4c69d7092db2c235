/*
 * Turns host texts and records into script values and back for one call, and routes conversion
 * failures into that call's context. The helpers pass the error to ReportFromText and answer false
 * or an empty handle, so a caller only has to stop. FailCall goes through StoreCallError instead,
 * which takes no isolate or context.
 */
#include "engine_bridge/call_arguments.h"

#include "engine_bridge/error_report.h"
#include "engine_bridge/value_conversion.h"

namespace velmoran::v8bridge {

uint8_t FailCall(TCallContext* call, const char16_t* text) {
  StoreCallError(call, text);
  return 0;
}

v8::MaybeLocal<v8::String> CallString(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                                      const char16_t* text) {
  v8::MaybeLocal<v8::String> s = NewScriptString(isolate, text);
  if (s.IsEmpty()) ReportFromText(call, isolate, context, kTextTooLong);
  return s;
}

bool CallValue(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context, const TArg* record,
               v8::Local<v8::Value>& value) {
  std::u16string error;
  value = RecordToValue(isolate, context, record, &error);
  // The error text alone decides: a record that yields no value and no error returns true with an
  // empty handle.
  if (error.empty()) return true;
  ReportFromText(call, isolate, context, error);
  return false;
}

bool ScriptArguments(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context, int32_t count,
                     TArg* const* args, std::vector<v8::Local<v8::Value>>& values) {
  values.clear();
  if (count <= 0 || !args) return true;
  values.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    v8::Local<v8::Value> v;
    // A null record leaves v empty but still fills its slot, so later arguments keep their
    // positions. If the second of three records fails, values holds just the first.
    if (args[i] && !CallValue(call, isolate, context, args[i], v)) return false;
    values.push_back(v.IsEmpty() ? v8::Undefined(isolate).As<v8::Value>() : v);
  }
  return true;
}

bool ConvertReporting(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                      v8::Local<v8::Value> value, TArg* record) {
  std::u16string error = ValueToRecord(isolate, context, value, record);
  if (error.empty()) return true;
  ReportFromText(call, isolate, context, error);
  return false;
}

}  // namespace velmoran::v8bridge
