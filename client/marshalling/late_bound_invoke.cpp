#include "client/marshalling/late_bound_invoke.h"

#include "client/binding/engine/v8_context.h"
#include "client/marshalling/ole_promotion.h"
#include "client/marshalling/script_calls.h"

namespace velmoran {

Variant Tv8Context::InvokeGet(Tv8Object* obj, const std::string& name) {
  return OlePromoted(Tv8ObjectHelper::Get<Variant>(obj, name));
}

Variant Tv8Context::InvokeCall(Tv8Object* obj, const std::string& name, const std::vector<Variant>& args) {
  return OlePromoted(Tv8ObjectHelper::Call<Variant, Variant>(obj, name, args));
}

bool Tv8ObjectHelper::FunctionExists(Tv8Object* obj, const std::string& name) {
  // Read as a Variant, so that a data member answers false instead of failing the
  // conversion; a function that can construct arrives as a class constructor.
  const uint16_t type = Tv8ObjectHelper::Get<Variant>(obj, name).Type();
  return type == varJsFunction || type == varJsClassConstructor;
}

void BindLateBoundInvoke(Tv8Object* obj) {
  obj->js_invoke_get(&Tv8Context::InvokeGet);
  obj->js_invoke_call(&Tv8Context::InvokeCall);
}

}  // namespace velmoran
