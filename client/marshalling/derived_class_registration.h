// TDerivedClassRegistrationFunctionTemplate<T>: the global function
// "__register_class_derived_from_<script name>" of a native class's template, through which a
// script registers a class it derived from the native class:
//   __register_class_derived_from___class("", "__Class", __Class);
//   __register_class_derived_from_Base("Parent", "Child", Child, Child.dataClass);
// (parent name, new class name, script class, data object). The new class gets a template of
// the same native class T under its name, with the parent's class record as base (the native
// class's own template when the parent name is empty or unknown) and the script class as its
// constructor; the engine's register callback hears of it.
//
// Threads: the script's thread.
#pragma once

#include <string>

#include "client/binding/templates/member_templates.h"
#include "client/binding/engine/v8_engine.h"
#include "client/marshalling/member_call.h"
#include "platform/utf_codec.h"

namespace velmoran {

template <class T>
class TClassTemplateOf;

template <class T>
class TDerivedClassRegistrationFunctionTemplate : public TFunctionTemplate {
public:
  explicit TDerivedClassRegistrationFunctionTemplate(TClassTemplateOf<T>* owner)
      : TFunctionTemplate(owner->Engine(), "__register_class_derived_from_" + owner->Name(), std::string()),
        _owner(owner) {
    VELMORAN_V8_RECORD_SET(&_func_data, _func, reinterpret_cast<void*>(&FunctionCallback));
    member_call::FillRecordTypes<void, TParentName, TParentName, RefPtr<Tv8ClassConstructor>, RefPtr<Tv8Object>>(
        _func_data, nullptr);
    Register(true);
  }

  static void FunctionCallback(v8bridge::V8FunctionCallbackInfo info, void* context_data, void* callback_data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TDerivedClassRegistrationFunctionTemplate*>(callback_data);
    if (!context || !self) return;
    member_call::RunSync<void, TParentName, TParentName, RefPtr<Tv8ClassConstructor>, RefPtr<Tv8Object>>(
        context, info, &self->_func_data,
        [&](const TParentName& parent_name, const TParentName& class_name, const RefPtr<Tv8ClassConstructor>& js_class,
            const RefPtr<Tv8Object>& data_class) { self->RegisterDerived(context, parent_name, class_name, js_class, data_class); });
  }

private:
  using TParentName = std::u16string;

  void RegisterDerived(Tv8Context* context, const std::u16string& parent_name, const std::u16string& class_name,
                const RefPtr<Tv8ClassConstructor>& js_class, const RefPtr<Tv8Object>& data_class) {
    Tv8Engine* engine = _owner->Engine();
    const std::string name = Utf16ToUtf8(class_name);
    if (name.empty()) throw Exception("A derived class needs a name");
    TClassTemplate* parent = parent_name.empty() ? nullptr : engine->GetClass(Utf16ToUtf8(parent_name));
    if (!parent) parent = _owner;
    TClassTemplateOf<T>& derived = engine->template AddClass<T>(name);
    derived.InitDerived(*_owner, parent, RefPtr<Tv8JsObject>(js_class.get()), data_class.get());
    if (engine->RegisterCallback()) engine->RegisterCallback()(context, name, &derived);
  }

  TClassTemplateOf<T>* _owner;  // not owned: the template owns this function
};

}  // namespace velmoran
