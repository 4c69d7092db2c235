#include "client/script_api/chain/script_class_chain.h"

#include <stdexcept>

#include "client/session/roles/typed_lists.h"

namespace velmoran {

TSessionTypedLists& ScriptSession(Tv8Context* context) {
  auto* session = context ? dynamic_cast<TSessionTypedLists*>(context->Session()) : nullptr;
  if (!session) throw Exception("The script context has no session.");
  return *session;
}

TClassTemplate& ScriptClass(Tv8Engine& engine, const std::string& name) {
  TClassTemplate* tmpl = engine.GetClass(name);
  if (!tmpl) throw std::logic_error("the script class " + name + " has not been added to the engine");
  return *tmpl;
}

}  // namespace velmoran
