// The data members of TClassTemplateOf<T>: Property, StaticProperty, NamedProperty,
// IndexedProperty (their templates in class_property_template.h and
// element_access_template.h) and Const.
//
//   engine.AddClass<TPath>("Path")
//       .New(handler, "constructor()")
//       .Property<std::string>("name", getter, nullptr, "readonly name: string")
//       .Const<std::string>("delimiter", ":")
//       .TypeDefine("static readonly delimiter: string");
//
// Named and indexed access make the class unsealable. A constant is converted once, without
// a context, and becomes a data property of the constructor function (writable, enumerable,
// configurable): only numbers, booleans and texts can be constants. Const adds nothing to the
// type declaration; the registering code declares it with TypeDefine.
//
// Threads: the engine's thread.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "client/marshalling/class_property_template.h"
#include "client/marshalling/class_template_of.h"
#include "client/marshalling/element_access_template.h"
#include "platform/utf_codec.h"

namespace velmoran {

template <class T>
template <class V>
TClassTemplateOf<T>& TClassTemplateOf<T>::Property(const std::string& name, TPropertyGetHandler<T, V> getter,
                                                   TPropertySetHandler<T, V> setter, const std::string& desc) {
  RequireOpen(name);
  AppendProperty(std::unique_ptr<TClassPropertyTemplate>(
      new TClassPropertyTemplateOf<T, V>(this, name, desc, std::move(getter), std::move(setter))));
  return *this;
}

template <class T>
template <class V>
TClassTemplateOf<T>& TClassTemplateOf<T>::StaticProperty(const std::string& name, TStaticPropertyGetHandler<V> getter,
                                                         TStaticPropertySetHandler<V> setter, const std::string& desc) {
  RequireOpen(name);
  AppendStaticProperty(std::unique_ptr<TClassPropertyTemplate>(
      new TClassStaticPropertyTemplate<T, V>(this, name, desc, std::move(getter), std::move(setter))));
  return *this;
}

template <class T>
template <class V>
TClassTemplateOf<T>& TClassTemplateOf<T>::NamedProperty(TNamedPropertyGetHandler<T, V> getter,
                                                        TNamedPropertySetHandler<T, V> setter,
                                                        TNamedPropertyEnumHandler<T> enumerator,
                                                        const std::string& desc) {
  RequireOpen("its named access");
  AppendNamedProperty(std::unique_ptr<TClassPropertyTemplate>(new TClassNamedPropertyTemplate<T, V>(
      this, desc, std::move(getter), std::move(setter), std::move(enumerator))));
  return *this;
}

template <class T>
template <class V>
TClassTemplateOf<T>& TClassTemplateOf<T>::IndexedProperty(TIndexedPropertyGetHandler<T, V> getter,
                                                          TIndexedPropertySetHandler<T, V> setter,
                                                          TIndexedPropertyLengthHandler<T> length,
                                                          TIndexedPropertyDeleteHandler<T> deleter,
                                                          const std::string& desc) {
  RequireOpen("its indexed access");
  AppendIndexedProperty(std::unique_ptr<TClassPropertyTemplate>(new TClassIndexedPropertyTemplate<T, V>(
      this, desc, std::move(getter), std::move(setter), std::move(length), std::move(deleter))));
  return *this;
}

template <class T>
template <class V>
TClassTemplateOf<T>& TClassTemplateOf<T>::Const(const std::string& name, const V& value) {
  static_assert(std::is_arithmetic_v<V> || std::is_same_v<V, std::string> || std::is_same_v<V, std::u16string>,
                "a constant is a number, a boolean or a text");
  RequireOpen(name);
  TArg<V> holder;
  void* value_template = nullptr;
  holder.Set(nullptr, V8TypeOf<V>(), value_template, value);
  const std::u16string name16 = Utf8ToUtf16(name);
  v8bridge::v8_class_template_const(Isolate(), V8Template(), name16.c_str(), holder.Engine());
  return *this;
}

}  // namespace velmoran
