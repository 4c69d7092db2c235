// The table of the global script functions, in their order, and where they are registered:
// after the member chain of the class named by kScriptFunctionsAfter (script_classes.cpp
// runs them there). Each row registers its function on the engine; a row without
// registration stands for a function this client does not provide yet (its name stays
// undefined for scripts).
//
// Threads: the engine's thread.
#pragma once

#include <vector>

namespace velmoran {

class Tv8Engine;

struct TScriptFunctionRow {
  const char* name;
  void (*registration)(Tv8Engine& engine);  // nil: not provided yet
};

// The class after whose chain the functions are registered.
inline constexpr const char* kScriptFunctionsAfter = "TransactionScope";

const std::vector<TScriptFunctionRow>& ScriptFunctionTable();

// Registers every function of the table that has a registration, in table order.
void RegisterScriptFunctions(Tv8Engine& engine);

}  // namespace velmoran
