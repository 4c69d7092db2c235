// TClassFunctionTemplateOf<T, R, A...>: an instance method of a script class over the native
// class T, with result R (void: none) and script arguments A... (a trailing TRest<E>: an open
// array). It registers itself with the engine class template when it has a handler, and
// serves the library's calls of the method.
//
// A receiver whose native object is not a T (a method borrowed onto another object) raises a
// TypeError before any conversion or handler runs.
//
// Threads: the script's thread; the handler of an asynchronous method runs on the task pool.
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
}  // namespace member_call

template <class T, class R, class... A>
class TClassFunctionTemplateOf : public TClassFunctionTemplate {
public:
  using TCallback = TMethodHandler<T, R, A...>;

  TClassFunctionTemplateOf(TClassTemplate* owner, const std::string& name, const std::string& desc, bool async,
                           TCallback handler)
      : TClassFunctionTemplate(owner, name, desc, async), _callback(std::move(handler)) {
    VELMORAN_V8_RECORD_SET(&_func_data, _func, reinterpret_cast<void*>(&ObjectFunctionCallback));
    member_call::FillRecordTypes<R, A...>(_func_data, owner->Engine());
    if (_callback) v8bridge::v8_class_template_method(owner->Isolate(), owner->V8Template(), &_func_data, Hidden());
  }

  static void ObjectFunctionCallback(v8bridge::ExternalObject obj, v8bridge::V8FunctionCallbackInfo info,
                                     void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassFunctionTemplateOf*>(data);
    if (!context || !self) return;
    T* target = dynamic_cast<T*>(static_cast<TObject*>(obj));
    if (!target) {
      member_call::ThrowForeignReceiver(context, *self);
      return;
    }
    if (!self->_async) {
      member_call::RunSync<R, A...>(context, info, &self->_func_data, [&](const auto&... values) -> decltype(auto) {
        return self->_callback(context, target, values...);
      });
      return;
    }
    // The handler gets the context only to pass on; the object is held until it has run. The
    // template lives as long as its class, which outlives the engine's calls.
    RefPtr<T> held(target);
    member_call::RunAsync<R, A...>(context, info, &self->_func_data, [context, held, self](const auto&... values) {
      return self->_callback(context, held.get(), values...);
    });
  }

private:
  TCallback _callback;
};

}  // namespace velmoran
