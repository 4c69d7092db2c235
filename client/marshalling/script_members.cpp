/*
 * Gathers Variant reads, writes and the existence test of script members into one table of plain
 * function pointers, which carries no state or ownership.
 */
#include "client/marshalling/script_members.h"

#include <string>

#include "client/marshalling/script_calls.h"

namespace velmoran {

namespace {

Variant GetMember(Tv8Object* obj, const std::string& name) {
  // Must come first: js_instance() is read below and needs the instance made here.
  Tv8ObjectHelper::EnsureV8Object(obj);
  RefPtr<Tv8Eval<Variant>> eval(velmoran::New<Tv8Eval<Variant>>(obj->js_context()));
  return eval->Get(obj->js_instance(), name);
}

void SetMember(Tv8Object* obj, const std::string& name, const Variant& value) {
  Tv8ObjectHelper::Set<Variant>(obj, name, value);
}

}  // namespace

TScriptMemberAccess ScriptMemberAccess() noexcept {
  return TScriptMemberAccess{&GetMember, &SetMember, &Tv8ObjectHelper::FunctionExists};
}

}  // namespace velmoran
