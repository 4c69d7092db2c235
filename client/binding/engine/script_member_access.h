// TScriptMemberAccess: how a context reads and writes the members of a native object's
// script instance as Variants, for Tv8Object::GetScriptMember and SetScriptMember, and tells
// a function member from a data member, for Tv8Object::FunctionExists. The
// conversion of values lies above the binding: whoever makes a context hands the value
// conversion's access in (client/marshalling/script_members.h); a context made without it
// refuses member access.
//
// Threads: the context's thread.
#pragma once

#include <string>

#include "common/base/variant.h"

namespace velmoran {

class Tv8Object;

struct TScriptMemberAccess {
  // Read / write the named member, making the object's script instance first when it has
  // none; failures raise. All null: no member access.
  Variant (*get)(Tv8Object* obj, const std::string& name) = nullptr;
  void (*set)(Tv8Object* obj, const std::string& name, const Variant& value) = nullptr;
  // Whether the named member is a function (Tv8ObjectHelper::FunctionExists).
  bool (*functionExists)(Tv8Object* obj, const std::string& name) = nullptr;
};

}  // namespace velmoran
