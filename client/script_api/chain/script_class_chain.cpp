/*
 * Looks up a class template by name and turns a null answer into a logic error naming the class.
 */
#include "client/script_api/chain/script_class_chain.h"

#include <stdexcept>

namespace velmoran {

TClassTemplate& ScriptClass(Tv8Engine& engine, const std::string& name) {
  TClassTemplate* tmpl = engine.GetClass(name);
  if (!tmpl) throw std::logic_error("the script class " + name + " has not been added to the engine");
  return *tmpl;
}

}  // namespace velmoran
