// What TSessionScriptHost (client/session/roles/script_host.h) does with the engine's own types:
// evaluating in the session's context, and new script objects, promise resolvers and events of
// it. A caller of one of these members includes this header.
//
// Threads: the engine's thread.
#pragma once

#include <string>
#include <utility>

#include "client/binding/engine/v8_context.h"
#include "client/binding/handles/script_handles.h"
#include "client/marshalling/script_eval.h"
#include "client/session/roles/script_host.h"

namespace velmoran {

template <class T>
T TSessionScriptHost::JSEval(const std::string& scriptName, const std::string& source, TSuccessCallback<T> onSuccess,
                             TErrorCallback onError) {
  VELMORAN_ASSERT(_js_context != nullptr, "Cannot evaluate a script without JSContext!");
  return _js_context->Eval<T>(scriptName, source, std::move(onSuccess), std::move(onError));
}

inline RefPtr<Tv8JsObject> TSessionScriptHost::NewV8jsObject() {
  VELMORAN_ASSERT(_js_context != nullptr, "Cannot create V8jsObject without JSContext!");
  return Tv8JsObject::New(_js_context);
}

inline RefPtr<Tv8PromiseResolver> TSessionScriptHost::NewV8PromiseResolver() {
  VELMORAN_ASSERT(_js_context != nullptr, "Cannot create V8PromiseResolver without JSContext!");
  return Tv8PromiseResolver::New(_js_context);
}

template <class T>
RefPtr<T> TSessionScriptHost::NewV8Event() {
  VELMORAN_ASSERT(_js_context != nullptr, "Cannot create V8Event without JSContext!");
  return _js_context->NewEvent<T>();
}

template <class T>
TSmartPointer<T> TSessionScriptHost::NewV8EventPtr() {
  return TSmartPointer<T>(NewV8Event<T>().get());
}

}  // namespace velmoran
