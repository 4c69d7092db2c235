#include "engine_bridge/call_arguments.h"

#include "engine_bridge/error_report.h"
#include "engine_bridge/value_conversion.h"

namespace velmoran::v8bridge {

v8::Local<v8::String> ScriptString(v8::Isolate* isolate, const char16_t* text) {
  v8::Local<v8::String> s;
  if (!text || !v8::String::NewFromTwoByte(isolate, reinterpret_cast<const uint16_t*>(text)).ToLocal(&s))
    return v8::String::Empty(isolate);
  return s;
}

std::vector<v8::Local<v8::Value>> ScriptArguments(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                                  int32_t count, TArg* const* args) {
  std::vector<v8::Local<v8::Value>> values;
  if (count <= 0 || !args) return values;
  values.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    v8::Local<v8::Value> v = args[i] ? RecordToValue(isolate, context, args[i]) : v8::Local<v8::Value>();
    values.push_back(v.IsEmpty() ? v8::Undefined(isolate).As<v8::Value>() : v);
  }
  return values;
}

bool ConvertReporting(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                      v8::Local<v8::Value> value, TArg* record) {
  std::u16string error = ValueToRecord(isolate, context, value, record);
  if (error.empty()) return true;
  ReportFromText(call, isolate, context, error);
  return false;
}

}  // namespace velmoran::v8bridge
