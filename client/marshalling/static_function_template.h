// TClassStaticFunctionTemplateOf<T, R, A...>: a static method of the script class over the
// native class T, called on the class's constructor function, with result R (void: none) and
// script arguments A... (a trailing TRest<E>: an open array). No object reaches the handler:
// T only selects the class. It registers itself on the engine class template when it has a
// handler (a name beginning "__" is not enumerable) and serves the library's calls.
//
// Threads: the script's thread. The handler of an asynchronous static method runs on the
// task pool: it gets only the converted argument values and the context to pass on, and must
// not use the engine; its result is converted and the promise settled on the main thread.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_templates.h"
#include "client/marshalling/class_template_of.h"
#include "client/marshalling/member_call.h"

namespace velmoran {

template <class T, class R, class... A>
class TClassStaticFunctionTemplateOf : public TClassStaticFunctionTemplate {
public:
  using TCallback = TStaticHandler<R, A...>;

  TClassStaticFunctionTemplateOf(TClassTemplate* owner, const std::string& name, const std::string& desc, bool async,
                                 TCallback handler)
      : TClassStaticFunctionTemplate(owner, name, desc, async), _callback(std::move(handler)) {
    VELMORAN_V8_RECORD_SET(&_func_data, _func, reinterpret_cast<void*>(&ObjectStaticFunctionCallback));
    member_call::FillRecordTypes<R, A...>(_func_data, owner->Engine());
    if (_callback)
      v8bridge::v8_class_template_static_method(owner->Isolate(), owner->V8Template(), &_func_data, Hidden());
  }

  static void ObjectStaticFunctionCallback(v8bridge::V8FunctionCallbackInfo info, void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassStaticFunctionTemplateOf*>(data);
    if (!context || !self) return;
    if (!self->_async) {
      member_call::RunSync<R, A...>(context, info, &self->_func_data, [&](const auto&... values) -> decltype(auto) {
        return self->_callback(context, values...);
      });
      return;
    }
    // The pool thread gets its own copy of the handler: it never reads the template.
    member_call::RunAsync<R, A...>(context, info, &self->_func_data,
                                   [context, callback = self->_callback](const auto&... values) {
                                     return callback(context, values...);
                                   });
  }

private:
  TCallback _callback;
};

template <class T>
template <class R, class... A>
TClassTemplateOf<T>& TClassTemplateOf<T>::StaticFunction(const std::string& name, TStaticHandler<R, A...> handler,
                                                         const std::string& desc, bool async) {
  RequireOpen(name);
  AppendStaticFunction(
      std::make_unique<TClassStaticFunctionTemplateOf<T, R, A...>>(this, name, desc, async, std::move(handler)));
  return *this;
}

}  // namespace velmoran
