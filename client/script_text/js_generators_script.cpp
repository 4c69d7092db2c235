#include "client/script_text/js_generators_script.h"

#include <set>

#include "client/script_text/js_reserved_words.h"
#include "client/script_text/js_text.h"
#include "common/base/var_utils.h"
#include "common/model/generator_interface.h"

namespace velmoran {

namespace {

constexpr int32_t kWarning = 1;
constexpr int32_t kReportDepth = 5;

}  // namespace

std::string JSGenerate_Generators(IGenerators* generators, const JSGenerate_ClassTypeDefines_ErrorCallback& on_error) {
  std::string text = "(()=>{\n";
  std::set<std::string> declared;
  for (int32_t i = 0; generators && i < generators->Count(); ++i) {
    const RefPtr<IGenerator> generator = generators->Get(i);
    if (!generator) continue;
    const std::string name = generator->GetName();
    // A class declaration binds its name in the whole function from its start, so one name
    // the script cannot bind, or one that hides what every line uses, would take every
    // class with it.
    const char* reason = nullptr;
    if (!IsScriptIdentifier(name)) reason = "its name is no script identifier";
    else if (IsReservedScriptWord(name)) reason = "its name is a reserved word";
    else if (name == "Generator" || name == "globalThis") reason = "its name would hide what the script uses";
    else if (!declared.insert(name).second) reason = "an earlier generator has the same name";
    if (reason) {
      if (on_error)
        on_error(kWarning, "Generator " + QuotedJsString(name) + " is left out of the generators script: " + reason,
                 Variant(), kReportDepth);
      continue;
    }
    const std::string code = generator->GetCode();
    text += code.empty() ? "class " + name + " extends Generator {}" : code;
    text += "\nglobalThis.generators." + name + " = " + name + ";\n\n";
  }
  text += "}) ()";
  return text;
}

}  // namespace velmoran
