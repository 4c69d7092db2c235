// TClassConstructorTemplateOf<T, A...>: the constructor of a script class over the native
// class T, taking the script arguments A... (a trailing TRest<E>: any number of arguments of
// type E, which the handler receives as a vector). A script's `new` converts the arguments,
// calls the handler with the context, the name of the class actually constructed (a
// subclass's name for a class derived in script) and the new script object, and ties the
// native object the handler returns to that script object. A handler that returns an object
// which already has a script object in this context (an existing item given to the
// constructor) makes the construction give that script object instead.
//
// Threads: the script's thread.
#pragma once

#include <string>
#include <utility>

#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_templates.h"
#include "client/marshalling/member_call.h"
#include "platform/utf_codec.h"

namespace velmoran {

// One variadic template for the fixed and the open-array constructor (no separate
// TClassOpenArrayConstructorTemplate): a trailing TRest<E> argument type makes the open array.
// The suffix Of: the non-generic base TClassConstructorTemplate holds the plain name, as C++
// gives a class and a class template no common name.
template <class T, class... A>
class TClassConstructorTemplateOf : public TClassConstructorTemplate {
public:
  using TCallback = TConstructorHandler<T, A...>;

  TClassConstructorTemplateOf(TClassTemplate* owner, TCallback handler, const std::string& desc)
      : TClassConstructorTemplate(owner, desc), _callback(std::move(handler)) {
    static_assert(sizeof...(A) <= 10, "a constructor has at most ten argument types");
    const int32_t codes[] = {member_call::ArgCode<A>()..., 0};
    for (size_t i = 0; i < sizeof...(A); ++i) StoreArgType(i, codes[i]);
  }

  // The argument count of the class record: -1 for an open array.
  static constexpr int32_t ArgsCount() {
    return IsOpenArray<A...>() ? -1 : static_cast<int32_t>(sizeof...(A));
  }

  static v8bridge::ExternalObject ObjectNewCallback(v8bridge::V8Persistent v8obj, v8bridge::V8FunctionCallbackInfo info,
                                                    const char16_t* class_name, void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassConstructorTemplateOf*>(data);
    if (!context || !self) return nullptr;
    try {
      member_call::TArgs<A...> args;
      args.Load(context, info);
      const std::string name = class_name ? Utf16ToUtf8(std::u16string_view(class_name)) : std::string();
      T* obj = self->_callback ? args.Call(self->_callback, context, name, static_cast<void*>(v8obj)) : nullptr;
      if (GiveExistingInstance(context, info, obj, v8obj)) return nullptr;
      self->Init(context, obj, v8obj);
      return obj ? static_cast<TObject*>(obj) : nullptr;
    } catch (...) {
      member_call::ThrowCurrent(context);
      return nullptr;
    }
  }

private:
  TCallback _callback;
};

}  // namespace velmoran
