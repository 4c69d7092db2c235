// TClassFunctionTemplateOf<T, R, A...>: an instance method of a script class over the native
// class T, with result R (void: none) and script arguments A... (a trailing TRest<E>: an open
// array). It registers itself with the engine class template when it has a handler, and
// serves the library's calls of the method: synchronously, or, when made with kAsync, in the
// three steps of TAsyncSteps (only the blocking one on the task pool) with a promise for the
// script; the calls of asynchronous methods on one object run one after another. Only the
// form a member was made with is built.
//
// A receiver whose native object is not a T (a method borrowed onto another object) raises a
// TypeError before any conversion or handler runs.
//
// Threads: the script's thread; the Work step of an asynchronous method runs on the task pool.
#pragma once

#include <string>
#include <utility>

#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_templates.h"
#include "client/marshalling/member_call.h"

namespace velmoran {

namespace member_call {
// Raises a TypeError into the script: the method needs a native object of the class.
void ThrowForeignReceiver(Tv8Context* context, const TClassFunctionTemplate& member);
// The receiver of an instance method as a T, or nil after the TypeError (also nil for a call
// without context or template).
template <class T>
T* Receiver(v8bridge::ExternalObject obj, void* context_data, void* data) {
  auto* context = static_cast<Tv8Context*>(context_data);
  auto* member = static_cast<TClassFunctionTemplate*>(data);
  if (!context || !member) return nullptr;
  T* target = dynamic_cast<T*>(static_cast<TObject*>(obj));
  if (!target) ThrowForeignReceiver(context, *member);
  return target;
}
}  // namespace member_call

// One variadic template for the fixed and the open-array method (no separate
// TClassFunctionOpenArrayTemplate): a trailing TRest<E> argument type makes the open array.
// The suffix Of: the non-generic base TClassFunctionTemplate holds the plain name, as C++
// gives a class and a class template no common name.
template <class T, class R, class... A>
class TClassFunctionTemplateOf : public TClassFunctionTemplate {
public:
  using TCallback = TMethodHandler<T, R, A...>;
  using TAsyncCallback = TAsyncMethodHandler<T, R, A...>;

  // A synchronous method.
  TClassFunctionTemplateOf(TClassTemplate* owner, const std::string& name, const std::string& desc,
                           TCallback handler)
      : TClassFunctionTemplate(owner, name, desc, false), _callback(std::move(handler)) {
    Register(reinterpret_cast<void*>(&ObjectFunctionCallback));
  }
  // An asynchronous method.
  TClassFunctionTemplateOf(TClassTemplate* owner, const std::string& name, const std::string& desc,
                           TAsyncCallback handler, TAsyncMember)
      : TClassFunctionTemplate(owner, name, desc, true), _async_callback(std::move(handler)) {
    Register(reinterpret_cast<void*>(&AsyncObjectFunctionCallback));
  }

  static void ObjectFunctionCallback(v8bridge::ExternalObject obj, v8bridge::V8FunctionCallbackInfo info,
                                     void* context_data, void* data) {
    T* target = member_call::Receiver<T>(obj, context_data, data);
    if (!target) return;
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassFunctionTemplateOf*>(data);
    member_call::RunSync<R, A...>(context, info, &self->_func_data, self->_callback, context, target);
  }

  static void AsyncObjectFunctionCallback(v8bridge::ExternalObject obj, v8bridge::V8FunctionCallbackInfo info,
                                          void* context_data, void* data) {
    T* target = member_call::Receiver<T>(obj, context_data, data);
    if (!target) return;
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassFunctionTemplateOf*>(data);
    // The first step runs on the script thread with the object, which the call holds until it
    // has settled; the calls on one object are ordered. The template lives as long as its
    // class, which outlives the engine's calls.
    RefPtr<T> held(target);
    member_call::RunAsync<R, A...>(context, info, &self->_func_data, static_cast<const void*>(target),
                                   [context, held, self](const auto&... values) {
                                     return self->_async_callback(context, held.get(), values...);
                                   });
  }

private:
  void Register(void* callback) {
    VELMORAN_V8_RECORD_SET(&_func_data, _func, callback);
    member_call::FillRecordTypes<R, A...>(_func_data, _owner->Engine());
    if (_callback || _async_callback)
      v8bridge::v8_class_template_method(_owner->Isolate(), _owner->V8Template(), &_func_data, Hidden());
  }

  TCallback _callback;
  TAsyncCallback _async_callback;
};

}  // namespace velmoran
