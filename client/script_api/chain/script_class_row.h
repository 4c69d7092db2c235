// One row of the table of script classes, as the rows file of each group of classes
// (<group>/<group>_rows.cpp) writes it: the script name, the class it extends, its native
// class and its member chain, and the declarations due after the chain in developer mode.
// The registry (registry/script_classes.*) puts the rows of all groups in registration order
// and runs their chains in chain order.
//
// Threads: the engine's thread.
#pragma once

#include <string>

#include "client/binding/engine/v8_engine.h"
#include "client/marshalling/class_template_of.h"

namespace velmoran {

class TClassTemplate;

// How a class of one native type is added to the engine.
struct TScriptNative {
  void (*add)(Tv8Engine& engine, const char* name);
};

struct TScriptClassRow {
  const char* name;
  const char* parent;          // "" when the class extends none
  const TScriptNative* native;  // kNative<T> of its native class
  void (*chain)(Tv8Engine& engine);  // its members (the chain sets its parent)
  // The declarations written after its chain in developer mode (CR LF lines; see
  // interface_declarations.h); nil for none.
  std::string (*declare)(const TClassTemplate& tmpl) = nullptr;
};

template <class T>
void AddScriptClass(Tv8Engine& engine, const char* name) {
  engine.AddClass<T>(name);
}

template <class T>
inline constexpr TScriptNative kNative = {&AddScriptClass<T>};

}  // namespace velmoran
