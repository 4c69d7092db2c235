// What the data classes leave in a script context that goes.
#include <string>
#include <vector>

#include "client/binding/templates/class_template.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/session/session.h"
#include "common/services/log.h"

namespace velmoran {

void TSession::JSUninitDataClasses() noexcept {
  RefPtr<TDataClasses> classes(BuiltDataClasses());
  if (!classes) return;
  // The templates go together at the end: one pass over the engine's list for all of them.
  std::vector<std::string> derived;
  for (int32_t i = 0; i < classes->Count(); ++i) {
    TDataClass* dataClass = classes->Get(i);
    if (!dataClass) continue;
    try {
      dataClass->UninitClass();
    } catch (const std::exception& e) {
      Log().LogError("The script object of the data class " + dataClass->GetName() + " could not be cleared.",
                     e.what());
    }
    const std::string jsName = dataClass->GetJSName();
    if (jsName.empty() || !fJavaScriptEngine) continue;
    // Only classes the context derived in script: a fixed class of the script interface
    // that happens to bear the name stays.
    for (const std::string& name : {jsName, jsName + "s"}) {
      TClassTemplate* tmpl = fJavaScriptEngine->GetClass(name);
      if (tmpl && tmpl->JsClassConstructor()) derived.push_back(name);
    }
  }
  if (fJavaScriptEngine) {
    try {
      fJavaScriptEngine->RemoveClasses(derived);
    } catch (const std::exception& e) {
      Log().LogError("The script classes of the data classes could not be cleared.", e.what());
    }
  }
}

}  // namespace velmoran
