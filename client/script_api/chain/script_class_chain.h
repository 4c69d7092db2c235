// What the member chains of the script classes share: the class templates a chain works on,
// looked up by name with a clear error when the class is missing (a chain runs after every class
// of the table has been added), and the reading of an optional object argument. The session
// behind a script context is asked for by role (client/script_api/chain/script_role.h).
//
// Threads: the engine's thread.
#pragma once

#include <string>

#include "client/binding/engine/type_helper.h"
#include "client/marshalling/class_template_of.h"
#include "common/base/var_utils.h"

namespace velmoran {

// The engine's template of the named class; raises a logic error when the engine has none.
TClassTemplate& ScriptClass(Tv8Engine& engine, const std::string& name);

template <class T>
TClassTemplateOf<T>& ScriptClassOf(Tv8Engine& engine, const std::string& name) {
  return static_cast<TClassTemplateOf<T>&>(ScriptClass(engine, name));
}

// An optional object argument of the native class T: nullptr for undefined and null, the
// object for a T; any other value raises `refusal`.
template <class T>
T* OptionalScriptObject(const Variant& value, const std::string& refusal) {
  if (!VarHasValue(value)) return nullptr;
  if (T* object = TTypeHelper::VariantAsObject<T>(value)) return object;
  throw Exception(refusal);
}

}  // namespace velmoran
