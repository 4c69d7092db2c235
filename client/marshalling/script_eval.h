// Typed evaluation in a script context: Eval runs a script and returns its value as T,
// ThreadSafeEval does so from any thread (both also as members of Tv8Context), and
// Tv8PromiseResolver::Resolve (ResolvePromise) settles a script promise from native code
// with a typed value. Failures raise Tv8Exception with the script's message
// (after the context's error callback has seen the error record).
//
// Eval with callbacks runs through an evaluator (client/marshalling/evaluator.h): with a
// success callback it completes through the callbacks (it answers the empty T at once, and a
// pending promise's value or error arrives while the context pumps its messages); with only
// an error callback it is synchronous, and the callback sees the error before it is raised.
//
// Threads: Eval and ResolvePromise on the context's thread; ThreadSafeEval on any thread.
#pragma once

#include <string>

#include "client/binding/engine/call_context.h"
#include "client/binding/handles/script_handles.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/engine/v8_context.h"
#include "client/marshalling/evaluator.h"
#include "client/marshalling/value_record.h"
#include "platform/utf_codec.h"

namespace velmoran {

template <class T>
T Eval(Tv8Context* context, const std::string& script_name, const std::string& source) {
  TCallContext call;
  call.InitCapturing(context->Isolate(), context->Handle());
  TArg<T> result;
  result.Init(context, V8TypeOf<T>(), true);
  const std::u16string name = Utf8ToUtf16(script_name);
  const std::u16string text = Utf8ToUtf16(source);
  call.Check(v8bridge::v8_eval_script(call.Raw(), name.c_str(), text.c_str(), result.Engine()));
  result.Get(context);
  return std::move(result._v);
}

template <class T>
T Eval(Tv8Context* context, const std::string& scriptName, const std::string& source, TSuccessCallback<T> onSuccess,
       TErrorCallback onError = nullptr) {
  RefPtr<Tv8Eval<T>> eval(velmoran::New<Tv8Eval<T>>(context));
  return eval->Run(scriptName, source, std::move(onSuccess), std::move(onError));
}

template <class T>
T ThreadSafeEval(Tv8Context* context, const std::string& script_name, const std::string& source) {
  T out{};
  context->ThreadSafe([&] { out = Eval<T>(context, script_name, source); });
  return out;
}

template <class T>
T Tv8Context::Eval(const std::string& scriptName, const std::string& source, TSuccessCallback<T> onSuccess,
                   TErrorCallback onError) {
  if (!onSuccess && !onError) return velmoran::Eval<T>(this, scriptName, source);
  return velmoran::Eval<T>(this, scriptName, source, std::move(onSuccess), std::move(onError));
}

template <class T>
T Tv8Context::ThreadSafeEval(const std::string& scriptName, const std::string& source) {
  return velmoran::ThreadSafeEval<T>(this, scriptName, source);
}

template <class T>
void Tv8PromiseResolver::Resolve(const T& value) {
  // A resolver whose context ended has nothing left to settle.
  Tv8Context* context = js_context();
  if (!context || !js_instance()) return;
  // The resolver keeps its script handle: the library must not free it.
  TArg<T> arg;
  void* valueTemplate = nullptr;
  TArg<T>::FunctionPromiseResolve(context, static_cast<v8bridge::V8PromiseResolver>(js_instance()), V8TypeOf<T>(),
                                  valueTemplate, arg, value, false);
}

// Resolves the resolver's promise with the value (Tv8PromiseResolver::Resolve).
template <class T>
void ResolvePromise(Tv8PromiseResolver* resolver, const T& value) {
  resolver->Resolve(value);
}

}  // namespace velmoran
