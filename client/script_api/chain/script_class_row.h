// One row of the table of script classes, as the rows file of each group of classes
// (<group>/<group>_rows.cpp) writes it: the script name, the class it extends, its native
// class and its member chain, and the declarations due after the chain in developer mode.
// The registry (registry/script_classes.*) puts the rows of all groups in registration order
// and runs their chains in chain order.
//
// A class whose members this client does not provide yet is a stand-in: its row has no
// chain, its constructor raises "Cannot create instance of %s class: this client does not
// provide it yet." and it has no members; the registry sets its parent.
//
// Threads: the engine's thread.
#pragma once

#include <stdexcept>
#include <string>

#include "client/binding/engine/v8_engine.h"
#include "client/marshalling/class_template_of.h"
#include "common/base/format.h"
#include "common/base/v8_object.h"
#include "platform/exception.h"

namespace velmoran {

class TClassTemplate;

// How a class of one native type is added to the engine, and its refusing constructor.
struct TScriptNative {
  void (*add)(Tv8Engine& engine, const char* name);
  void (*standIn)(Tv8Engine& engine, const char* name);
};

struct TScriptClassRow {
  const char* name;
  const char* parent;          // "" when the class extends none
  const TScriptNative* native;  // kNative<T> of its native class; kStandIn for none of its own
  void (*chain)(Tv8Engine& engine);  // its members (the chain sets its parent); nil for a stand-in
  // The declarations written after its chain in developer mode (CR LF lines; see
  // interface_declarations.h); nil for none.
  std::string (*declare)(const TClassTemplate& tmpl) = nullptr;
};

// The native class behind the stand-ins that have no native class of their own yet.
class TScriptStandIn : public Tv8Object {
public:
  TScriptStandIn() = delete;
};

template <class T>
void AddScriptClass(Tv8Engine& engine, const char* name) {
  engine.AddClass<T>(name);
}

// The stand-in chain: a constructor that refuses.
template <class T>
void StandInChain(Tv8Engine& engine, const char* name) {
  TClassTemplateOf<T>* tmpl = engine.GetClass<T>(name);
  if (!tmpl) throw std::logic_error(std::string("the script class ") + name + " is not of its native class");
  tmpl->New([](Tv8Context*, const std::string& className, void*) -> T* {
    throw Exception(
        Format("Cannot create instance of %s class: this client does not provide it yet.", {className}));
  });
}

template <class T>
inline constexpr TScriptNative kNative = {&AddScriptClass<T>, &StandInChain<T>};

inline constexpr const TScriptNative* kStandIn = &kNative<TScriptStandIn>;

}  // namespace velmoran
