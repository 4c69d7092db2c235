// TClassPropertyTemplateOf<T, V>: an instance property of the script class over the native
// class T, with value type V; TClassStaticPropertyTemplate<T, V>: a property of the class's
// constructor function. Each registers itself on the engine class template at once: an
// instance property with a getter hook when it has a getter and a setter hook when it has a
// setter (not enumerable when its name begins "__"), a static property likewise and never
// enumerable. Without a setter the property is read-only: the engine gets no setter hook.
//
// Threads: the script's thread.
#pragma once

#include <string>
#include <utility>

#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_templates.h"
#include "client/marshalling/property_call.h"

namespace velmoran {

namespace property_call {

// Fills an instance or static property record: its name, the hooks that are there, the
// value type and the template.
template <class V, class Record>
void InitAccessorRecord(Record& record, const std::u16string& name, void* get, void* set, Tv8Engine* engine,
                        void* data) {
  VELMORAN_V8_RECORD_SET(&record, _reserved, static_cast<v8bridge::V8PPersistentExternal>(nullptr));
  VELMORAN_V8_RECORD_SET(&record, _name, name.c_str());
  VELMORAN_V8_RECORD_SET(&record, _get, get);
  VELMORAN_V8_RECORD_SET(&record, _set, set);
  FillValueType<V>(record, engine);
  VELMORAN_V8_RECORD_SET(&record, _data, data);
}

}  // namespace property_call

// The generic instance property: the non-generic base TClassPropertyTemplate holds the plain
// name, as C++ gives a class and a class template no common name.
template <class T, class V>
class TClassPropertyTemplateOf : public TClassPropertyTemplate {
public:
  using TPropertyGetCallback = TPropertyGetHandler<T, V>;
  using TPropertySetCallback = TPropertySetHandler<T, V>;

  TClassPropertyTemplateOf(TClassTemplate* owner, const std::string& name, const std::string& desc,
                           TPropertyGetCallback getter, TPropertySetCallback setter)
      : TClassPropertyTemplate(owner, name, desc), _get_callback(std::move(getter)), _set_callback(std::move(setter)) {
    property_call::InitAccessorRecord<V>(
        _prop_data, _name16, _get_callback ? reinterpret_cast<void*>(&PropertyGetCallback) : nullptr,
        _set_callback ? reinterpret_cast<void*>(&PropertySetCallback) : nullptr, owner->Engine(), this);
    v8bridge::v8_class_template_property(owner->Isolate(), owner->V8Template(), &_prop_data, Hidden());
  }

  static void PropertyGetCallback(v8bridge::ExternalObject obj, v8bridge::V8PropertyCallbackInfo info,
                                  void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassPropertyTemplateOf*>(data);
    if (!context || !self) return;
    property_call::Guard(context, [&] {
      T* target = property_call::Target<T>(obj, *self);
      property_call::Answer<V>(context, info, &self->_prop_data, self->_get_callback(context, target));
    });
  }

  static void PropertySetCallback(v8bridge::ExternalObject obj, v8bridge::V8PropertyCallbackInfo info,
                                  v8bridge::V8Value value, void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassPropertyTemplateOf*>(data);
    if (!context || !self) return;
    property_call::Guard(context, [&] {
      T* target = property_call::Target<T>(obj, *self);
      property_call::Assign<V>(context, info, value, &self->_prop_data,
                               [&](const V& v) { self->_set_callback(context, target, v); });
    });
  }

private:
  TPropertyGetCallback _get_callback;
  TPropertySetCallback _set_callback;
  v8bridge::TClassTemplatePropertyData _prop_data{};
};

template <class T, class V>
class TClassStaticPropertyTemplate : public TClassPropertyTemplate {
public:
  using TStaticPropertyGetCallback = TStaticPropertyGetHandler<V>;
  using TStaticPropertySetCallback = TStaticPropertySetHandler<V>;

  TClassStaticPropertyTemplate(TClassTemplate* owner, const std::string& name, const std::string& desc,
                               TStaticPropertyGetCallback getter, TStaticPropertySetCallback setter)
      : TClassPropertyTemplate(owner, name, desc), _get_callback(std::move(getter)), _set_callback(std::move(setter)) {
    property_call::InitAccessorRecord<V>(
        _prop_data, _name16, _get_callback ? reinterpret_cast<void*>(&StaticPropertyGetCallback) : nullptr,
        _set_callback ? reinterpret_cast<void*>(&StaticPropertySetCallback) : nullptr, owner->Engine(), this);
    v8bridge::v8_class_template_static_property(owner->Isolate(), owner->V8Template(), &_prop_data);
  }

  static void StaticPropertyGetCallback(v8bridge::V8PropertyCallbackInfo info, void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassStaticPropertyTemplate*>(data);
    if (!context || !self) return;
    property_call::Guard(context, [&] {
      property_call::Answer<V>(context, info, &self->_prop_data, self->_get_callback(context));
    });
  }

  static void StaticPropertySetCallback(v8bridge::V8PropertyCallbackInfo info, v8bridge::V8Value value,
                                        void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassStaticPropertyTemplate*>(data);
    if (!context || !self) return;
    property_call::Guard(context, [&] {
      property_call::Assign<V>(context, info, value, &self->_prop_data,
                               [&](const V& v) { self->_set_callback(context, v); });
    });
  }

private:
  TStaticPropertyGetCallback _get_callback;
  TStaticPropertySetCallback _set_callback;
  v8bridge::TClassTemplateStaticPropertyData _prop_data{};
};

}  // namespace velmoran
