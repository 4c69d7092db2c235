// TFunctionTemplateOf<R, A...>: a global script function of an engine, with result R (void:
// none) and script arguments A... (a trailing TRest<E>: an open array). It makes its engine
// function template at once and, when it has a handler, installs it on the engine's global
// object template, so that every context made afterwards has it under its name; without a
// handler it only carries its declaration. Global functions run synchronously.
//
//   engine.Function<std::string, int32_t>("pad", handler, "declare function pad(n: number): string");
//
// Registration is refused once the engine has made a context (the global object template
// cannot change any more).
//
// Threads: the script's thread.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "client/binding/templates/member_templates.h"
#include "client/binding/engine/v8_engine.h"
#include "client/marshalling/member_call.h"

namespace velmoran {

// One variadic template for the fixed and the open-array global function (no separate
// TFunctionOpenArrayTemplate): a trailing TRest<E> argument type makes the open array.
// The suffix Of: the non-generic base TFunctionTemplate holds the plain name, as C++ gives a
// class and a class template no common name.
template <class R, class... A>
class TFunctionTemplateOf : public TFunctionTemplate {
public:
  using TCallback = TGlobalHandler<R, A...>;

  TFunctionTemplateOf(Tv8Engine* engine, const std::string& name, const std::string& desc, TCallback handler)
      : TFunctionTemplate(engine, name, desc), _callback(std::move(handler)) {
    VELMORAN_V8_RECORD_SET(&_func_data, _func, reinterpret_cast<void*>(&FunctionCallback));
    member_call::FillRecordTypes<R, A...>(_func_data, engine);
    Register(static_cast<bool>(_callback));
  }

  static void FunctionCallback(v8bridge::V8FunctionCallbackInfo info, void* context_data, void* callback_data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TFunctionTemplateOf*>(callback_data);
    if (!context || !self || !self->_callback) return;
    member_call::RunSync<R, A...>(context, info, &self->_func_data, self->_callback, context);
  }

private:
  TCallback _callback;
};

template <class R, class... A>
Tv8Engine& Tv8Engine::Function(const std::string& name, TGlobalHandler<R, A...> handler, const std::string& desc) {
  AddFunction(std::unique_ptr<TFunctionTemplate>(new TFunctionTemplateOf<R, A...>(this, name, desc, std::move(handler))));
  return *this;
}

}  // namespace velmoran
