// The typed members of the script handles, which convert through the value record: calling
// a script function value (Tv8Callable::CallAsFunction), reading an element of a script
// array (TV8Array::Get) and reading, writing and calling members of an object's script
// instance (Tv8ObjectHelper::Get, Set, Call, Tv8JsObject::Set).
//
// Threads: all of them on the thread of the handle's context.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "client/binding/engine/call_context.h"
#include "client/binding/handles/script_handles.h"
#include "client/marshalling/evaluator.h"
#include "client/marshalling/value_record.h"

namespace velmoran {

// Every call builds its own evaluator: a pending asynchronous call owns it alone, and it
// goes with the last reference (the caller's at once, or the call's once it has reported).
template <class R, class... A>
R Tv8Callable::CallAsFunction(Tv8Object* obj, const std::type_identity_t<A>&... args, TSuccessCallback<R> on_success,
                              TErrorCallback on_error) {
  RefPtr<Tv8Eval<R>> eval(velmoran::New<Tv8Eval<R>>(js_context()));
  return eval->template FunctionCall<A...>(obj, this, args..., std::move(on_success), std::move(on_error));
}

template <class R, class A>
R Tv8Callable::CallAsFunction(Tv8Object* obj, const std::vector<A>& args, TSuccessCallback<R> on_success,
                              TErrorCallback on_error) {
  RefPtr<Tv8Eval<R>> eval(velmoran::New<Tv8Eval<R>>(js_context()));
  return eval->FunctionCall(obj, this, args, std::move(on_success), std::move(on_error));
}

template <class R, class... A>
R Tv8Function::Call(const std::type_identity_t<A>&... args) {
  return CallAsFunction<R, A...>(this, args..., nullptr, nullptr);
}

template <class R, class... A>
R Tv8Function::Call(Tv8Object* obj, const std::type_identity_t<A>&... args, TSuccessCallback<R> onSuccess,
                    TErrorCallback onError) {
  return CallAsFunction<R, A...>(obj, args..., std::move(onSuccess), std::move(onError));
}

template <class T>
T TV8Array::Get(int32_t index) {
  Tv8Context* context = js_context();
  TArg<T> record;
  record.Init(context, V8TypeOf<T>(), false);
  if (index < 0 || !js_instance()) return std::move(record._v);
  velmoran::TCallContext::RaiseText(v8bridge::v8_array_get(context->Isolate(), context->Handle(),
                                                           static_cast<v8bridge::V8Object>(js_instance()),
                                                           static_cast<uint32_t>(index), record.Engine()));
  record.Get(context);
  return std::move(record._v);
}

template <class T>
void Tv8ObjectHelper::Set(Tv8Object* obj, const std::string& name, const T& value) {
  EnsureV8Object(obj);
  RefPtr<Tv8Eval<T>> eval(velmoran::New<Tv8Eval<T>>(obj->js_context()));
  eval->Set(obj->js_instance(), name, value);
}

template <class T>
T Tv8ObjectHelper::Get(Tv8Object* obj, const std::string& name) {
  EnsureV8Object(obj);
  RefPtr<Tv8Eval<T>> eval(velmoran::New<Tv8Eval<T>>(obj->js_context()));
  return eval->Get(obj->js_instance(), name);
}

template <class T>
T Tv8ObjectHelper::Call(Tv8Object* obj, const std::string& name, TSuccessCallback<T> on_success,
                        TErrorCallback on_error) {
  return Call<T, Variant>(obj, name, std::vector<Variant>{}, std::move(on_success), std::move(on_error));
}

template <class T, class A>
T Tv8ObjectHelper::Call(Tv8Object* obj, const std::string& name, const std::vector<A>& args,
                        TSuccessCallback<T> on_success, TErrorCallback on_error) {
  EnsureV8Object(obj);
  RefPtr<Tv8Eval<T>> eval(velmoran::New<Tv8Eval<T>>(obj->js_context()));
  return eval->FunctionCall(obj, name, args, std::move(on_success), std::move(on_error));
}

template <class T>
T Tv8JsObject::Get(const std::string& name) {
  return Tv8ObjectHelper::Get<T>(this, name);
}

template <class T>
void Tv8JsObject::Set(const std::string& name, const T& value) {
  Tv8ObjectHelper::Set<T>(this, name, value);
}

}  // namespace velmoran
