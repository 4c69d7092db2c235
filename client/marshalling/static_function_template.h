// TClassStaticFunctionTemplateOf<T, R, A...>: a static method of the script class over the
// native class T, called on the class's constructor function, with result R (void: none) and
// script arguments A... (a trailing TRest<E>: an open array). No object reaches the handler:
// T only selects the class. It registers itself on the engine class template, also without a
// handler (a name beginning "__" is not enumerable), and serves the library's calls; a method
// without a handler raises a script error when called.
//
// Made with kAsync, the method is asynchronous (only that form is built).
//
// Threads: the script's thread. An asynchronous static method runs in the three steps of
// TAsyncSteps: only the Work step runs on the task pool, on what the first step took; its
// result is applied and converted and the promise settled on the main thread.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_templates.h"
#include "client/marshalling/class_template_of.h"
#include "client/marshalling/member_call.h"
#include "platform/exception.h"

namespace velmoran {

// One variadic template for the fixed and the open-array static method (no separate
// TClassStaticFunctionOpenArrayTemplate): a trailing TRest<E> argument type makes the open array.
// The suffix Of: the non-generic base TClassStaticFunctionTemplate holds the plain name, as
// C++ gives a class and a class template no common name.
template <class T, class R, class... A>
class TClassStaticFunctionTemplateOf : public TClassStaticFunctionTemplate {
public:
  using TCallback = TStaticHandler<R, A...>;
  using TAsyncCallback = TAsyncStaticHandler<R, A...>;

  // A synchronous static method.
  TClassStaticFunctionTemplateOf(TClassTemplate* owner, const std::string& name, const std::string& desc,
                                 TCallback handler)
      : TClassStaticFunctionTemplate(owner, name, desc, false), _callback(std::move(handler)) {
    Register(reinterpret_cast<void*>(&ObjectStaticFunctionCallback));
  }
  // An asynchronous static method.
  TClassStaticFunctionTemplateOf(TClassTemplate* owner, const std::string& name, const std::string& desc,
                                 TAsyncCallback handler, TAsyncMember)
      : TClassStaticFunctionTemplate(owner, name, desc, true), _async_callback(std::move(handler)) {
    Register(reinterpret_cast<void*>(&AsyncObjectStaticFunctionCallback));
  }

  static void ObjectStaticFunctionCallback(v8bridge::V8FunctionCallbackInfo info, void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassStaticFunctionTemplateOf*>(data);
    if (!context || !self) return;
    member_call::RunSync<R, A...>(context, info, &self->_func_data, self->_callback, context);
  }

  static void AsyncObjectStaticFunctionCallback(v8bridge::V8FunctionCallbackInfo info, void* context_data,
                                                void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassStaticFunctionTemplateOf*>(data);
    if (!context || !self) return;
    // Nothing to order with: no object.
    member_call::RunAsync<R, A...>(context, info, &self->_func_data, nullptr,
                                   [context, self](const auto&... values) {
                                     return self->_async_callback(context, values...);
                                   });
  }

private:
  void Register(void* callback) {
    if (!_callback && !_async_callback) {
      _callback = [what = _owner->Name() + "." + _name](Tv8Context*, const auto&...) -> R {
        throw Exception("The static method " + what + " has no native handler");
      };
    }
    VELMORAN_V8_RECORD_SET(&_func_data, _func, callback);
    member_call::FillRecordTypes<R, A...>(_func_data, _owner->Engine());
    v8bridge::v8_class_template_static_method(_owner->Isolate(), _owner->V8Template(), &_func_data, Hidden());
  }

  TCallback _callback;
  TAsyncCallback _async_callback;
};

template <class T>
template <class R, class... A>
TClassTemplateOf<T>& TClassTemplateOf<T>::StaticFunction(const std::string& name, TStaticHandler<R, A...> handler,
                                                         const std::string& desc) {
  RequireOpen(name);
  AppendStaticFunction(std::unique_ptr<TClassStaticFunctionTemplate>(
      new TClassStaticFunctionTemplateOf<T, R, A...>(this, name, desc, std::move(handler))));
  return *this;
}

template <class T>
template <class R, class... A>
TClassTemplateOf<T>& TClassTemplateOf<T>::StaticFunction(const std::string& name,
                                                         TAsyncStaticHandler<R, A...> handler,
                                                         const std::string& desc, TAsyncMember async) {
  RequireOpen(name);
  AppendStaticFunction(std::unique_ptr<TClassStaticFunctionTemplate>(
      new TClassStaticFunctionTemplateOf<T, R, A...>(this, name, desc, std::move(handler), async)));
  return *this;
}

}  // namespace velmoran
