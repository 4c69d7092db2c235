// Published properties that are read from their field and written through a setter with
// side effects (marking a list modified, regenerating parameters). The declared kind,
// default and stored rule come from the field, as for Property<&C::fField>.
#pragma once

#include <string>

#include "common/serialization/published_properties.h"

namespace velmoran {

template <class C, auto Field, void (C::*Set)(const std::string&)>
TPropInfo TextPropertyWithSetter(std::string name) {
  TPropInfo p = Property<Field>(std::move(name));
  p.HasSetter = true;
  p.Access.SetStr = [](TObject* o, std::string&& v) { (static_cast<C*>(o)->*Set)(v); };
  return p;
}

template <class C, auto Field, void (C::*Set)(bool)>
TPropInfo BoolPropertyWithSetter(std::string name) {
  TPropInfo p = Property<Field>(std::move(name));
  p.HasSetter = true;
  p.Access.SetOrd = [](TObject* o, int64_t v) { (static_cast<C*>(o)->*Set)(v != 0); };
  return p;
}

// An enumeration (or other ordinal) field written through a setter taking the enumeration.
template <class C, auto Field, class E, void (C::*Set)(E)>
TPropInfo OrdinalPropertyWithSetter(std::string name) {
  TPropInfo p = Property<Field>(std::move(name));
  p.HasSetter = true;
  p.Access.SetOrd = [](TObject* o, int64_t v) { (static_cast<C*>(o)->*Set)(static_cast<E>(v)); };
  return p;
}

// A list held through an interface, read and reset in place: Get returns the list
// (creating it when needed).
template <class C, class I, I* (C::*Get)()>
TPropInfo ListInterfaceProperty(std::string name) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TTypeKind::Interface;
  p.HasGetter = true;
  p.Access.GetIntf = [](TObject* o) -> RefPtr<IInterface> {
    return RefPtr<IInterface>(static_cast<IInterface*>((static_cast<C*>(o)->*Get)()));
  };
  return p;
}

}  // namespace velmoran
