// The table of the script classes: every class of the script interface with its native
// class and the class it extends, in registration order (the engine's class order, the order
// of the globals and of the class declarations), and the order in which their member chains
// run. A class whose members this client does not provide yet is a stand-in: its
// constructor raises "Cannot create instance of %s class: this client does not provide it
// yet." and it has no members.
//
// Threads: the engine's thread.
#pragma once

#include <string>
#include <vector>

#include "common/base/v8_object.h"

namespace velmoran {

class Tv8Engine;
class TDeclarationBuffer;

struct TScriptClassRow {
  const char* name;
  const char* parent;                                 // "" when the class extends none
  void (*add)(Tv8Engine& engine, const char* name);  // adds the class of its native type
  void (*chain)(Tv8Engine& engine);                   // its members; nil for a stand-in
};

// The native class behind the stand-ins that have no native class of their own yet.
class TScriptStandIn : public Tv8Object {
public:
  TScriptStandIn() = delete;
};

// The rows in registration order.
const std::vector<TScriptClassRow>& ScriptClassTable();
// The class names in the order their chains run.
const std::vector<std::string>& ScriptClassChainOrder();

// Adds every class of the table to the engine, then runs the chains in chain order; after
// each chain the declaration buffer (when given) hears of the class.
void RegisterScriptClasses(Tv8Engine& engine, TDeclarationBuffer* declarations);

}  // namespace velmoran
