// Callback-side exports used inside a running native function: its arguments, receiver and
// result, a promise as its result, and the name of the script that runs. They take no lock and
// open no scope; their handles live in the callback's scope.
#include <v8.h>

#include <algorithm>
#include <cstring>

#include "engine_bridge/callback_receiver.h"
#include "engine_bridge/callback_result.h"
#include "engine_bridge/context_record.h"
#include "engine_bridge/entry_frame.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/script_name.h"
#include "engine_bridge/value_conversion.h"

namespace velmoran::v8bridge {
namespace {

const v8::FunctionCallbackInfo<v8::Value>* InfoOf(V8FunctionCallbackInfo info) {
  return reinterpret_cast<const v8::FunctionCallbackInfo<v8::Value>*>(info);
}

// The general paths of v8_function_argument_get and v8_function_result_set, kept out of line
// so that their fast paths open no frame.
[[gnu::noinline]] char16_t* ArgumentGet(V8Isolate isolate, V8Context context, V8FunctionCallbackInfo info,
                                        int32_t index, TArg* arg) {
  return Guarded("v8_function_argument_get", static_cast<char16_t*>(nullptr), [&]() -> char16_t* {
    v8::Isolate* iso = EngineIsolate(isolate);
    if (!iso || !info || index >= InfoOf(info)->Length()) {
      ClearRecord(arg);
      return nullptr;
    }
    // Without a cell the conversion finds the current context itself when a text needs it.
    v8::Local<v8::Context> ctx = CellContext(iso, context);
    // A negative index reads as undefined: nothing is written.
    v8::Local<v8::Value> value = index < 0 ? v8::Undefined(iso).As<v8::Value>() : (*InfoOf(info))[index];
    return ValueToRecordText(iso, ctx, value, arg);
  });
}

[[gnu::noinline]] void ResultSet(V8Isolate isolate, V8Context context, V8FunctionCallbackInfo info, TArg* arg) {
  GuardedVoid("v8_function_result_set", [&] {
    v8::Isolate* iso = EngineIsolate(isolate);
    if (!iso || !info) return;
    SetCallbackResult(iso, context, InfoOf(info)->GetReturnValue(), arg);
  });
}

}  // namespace

void CopyScriptName(v8::Isolate* isolate, v8::Local<v8::Value> name, char16_t* buffer) {
  if (!buffer) return;
  std::memset(buffer, 0, kScriptNameBufferLength * sizeof(char16_t));
  if (name.IsEmpty()) return;
  v8::Local<v8::String> text;
  if (name->IsString()) {
    text = name.As<v8::String>();
  } else {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    if (context.IsEmpty()) return;
    v8::TryCatch trap(isolate);
    if (!name->ToString(context).ToLocal(&text)) return;
  }
  // One unit is kept for the terminator, however long the name: the host reads the buffer
  // as a NUL-terminated text, and a full buffer would have it read past its end.
  int length = std::min(text->Length(), kScriptNameBufferLength - 1);
  if (length > 0)
    text->Write(isolate, reinterpret_cast<uint16_t*>(buffer), 0, length, v8::String::NO_NULL_TERMINATION);
}

}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT int32_t v8_function_argument_count(V8FunctionCallbackInfo info) {
  return info ? InfoOf(info)->Length() : 0;
}

extern "C" VELMORAN_V8_EXPORT char16_t* v8_function_argument_get(V8Isolate isolate, V8Context context,
                                                               V8FunctionCallbackInfo info, int32_t index,
                                                               TArg* arg) {
  // A small integer into a 32-bit integer or double record, the common case of a native
  // method's arguments, without the general conversion.
  if (isolate && info && index >= 0 && index < InfoOf(info)->Length() &&
      SmallIntegerToRecord((*InfoOf(info))[index], arg))
    return nullptr;
  return ArgumentGet(isolate, context, info, index, arg);
}

extern "C" VELMORAN_V8_EXPORT int32_t v8_function_argument_get_type(V8Isolate, V8Context,
                                                                  V8FunctionCallbackInfo info, int32_t index) {
  if (!info || index < 0 || index >= InfoOf(info)->Length()) return kV8Undefined;
  return Classify((*InfoOf(info))[index]);
}

extern "C" VELMORAN_V8_EXPORT char16_t* v8_function_this_get(V8Isolate isolate, V8Context context,
                                                           V8FunctionCallbackInfo info, TArg* arg) {
  return ReceiverToRecordText("v8_function_this_get", isolate, context,
                              info ? InfoOf(info)->This() : v8::Local<v8::Object>(), arg);
}

extern "C" VELMORAN_V8_EXPORT void v8_function_result_set(V8Isolate isolate, V8Context context,
                                                        V8FunctionCallbackInfo info, TArg* arg) {
  // A 32-bit integer or a double, the common case of a native method's result, goes straight in.
  if (isolate && info && arg) {
    v8::ReturnValue<v8::Value> result = InfoOf(info)->GetReturnValue();
    if (SetNumberResult(result, arg)) return;
  }
  ResultSet(isolate, context, info, arg);
}

extern "C" VELMORAN_V8_EXPORT V8PromiseResolver v8_function_result_promise_resolver(V8FunctionCallbackInfo info) {
  return Guarded("v8_function_result_promise_resolver", static_cast<V8PromiseResolver>(nullptr),
                 [&]() -> V8PromiseResolver {
                   if (!info) return nullptr;
                   const auto* fci = InfoOf(info);
                   v8::Isolate* iso = fci->GetIsolate();
                   v8::Local<v8::Context> ctx = iso->GetCurrentContext();
                   v8::Local<v8::Promise::Resolver> resolver;
                   if (ctx.IsEmpty() || !v8::Promise::Resolver::New(ctx).ToLocal(&resolver)) {
                     fci->GetReturnValue().SetUndefined();
                     return NewHandle<V8PromiseResolver>(iso, v8::Local<v8::Data>());
                   }
                   fci->GetReturnValue().Set(resolver->GetPromise());
                   return NewHandle<V8PromiseResolver>(iso, resolver);
                 });
}

extern "C" VELMORAN_V8_EXPORT void v8_function_script_name_or_source_url(V8Isolate isolate, void*,
                                                                       char16_t* buffer) {
  GuardedVoid("v8_function_script_name_or_source_url", [&] {
    v8::Isolate* iso = EngineIsolate(isolate);
    if (!buffer) return;
    if (!iso) {
      std::memset(buffer, 0, kScriptNameBufferLength * sizeof(char16_t));
      return;
    }
    CopyScriptName(iso, v8::StackTrace::CurrentScriptNameOrSourceURL(iso), buffer);
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_function_script_name_or_source_path(V8Isolate isolate, V8Context context,
                                                                        char16_t* buffer) {
  GuardedVoid("v8_function_script_name_or_source_path", [&] {
    if (!buffer) return;
    std::memset(buffer, 0, kScriptNameBufferLength * sizeof(char16_t));
    EntryFrame frame(isolate, context, EntryFrame::kEnterContext);
    if (!frame) return;
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Context> ctx = frame.has_context() ? frame.context() : iso->GetCurrentContext();
    if (ctx.IsEmpty()) return;
    // Without a cell of its own the export works in the current context (already entered).
    v8::Local<v8::String> name = v8::StackTrace::CurrentScriptNameOrSourceURL(iso);
    if (name.IsEmpty()) return;
    auto starts_with = [&](const char* prefix) {
      int n = static_cast<int>(std::strlen(prefix));
      if (name->Length() < n) return false;
      uint16_t head[8] = {};
      name->Write(iso, head, 0, n, v8::String::NO_NULL_TERMINATION);
      for (int i = 0; i < n; ++i)
        if (head[i] != static_cast<unsigned char>(prefix[i])) return false;
      return true;
    };
    ContextRecord* record = RecordOf(ctx);
    if (record && !record->file_url_to_path.IsEmpty() &&
        (starts_with("file:") || starts_with("https:") || starts_with("http:"))) {
      // No trap of its own: an http or https URL makes the conversion throw, and that
      // exception is left to the running script.
      v8::Local<v8::Value> args[] = {name};
      v8::Local<v8::Value> path;
      if (record->file_url_to_path.Get(iso)->Call(ctx, ctx->Global(), 1, args).ToLocal(&path))
        CopyScriptName(iso, path, buffer);
      return;
    }
    CopyScriptName(iso, name, buffer);
  });
}
