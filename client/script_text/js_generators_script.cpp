#include "client/script_text/js_generators_script.h"

#include "client/script_text/js_text.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

constexpr int32_t kWarning = 1;
constexpr int32_t kReportDepth = 5;

}  // namespace

std::string JSGenerate_Generators(const std::vector<TGeneratorScriptSource>& generators,
                                  const JSGenerate_ClassTypeDefines_ErrorCallback& on_error) {
  std::string text = "(()=>{\n";
  for (const TGeneratorScriptSource& generator : generators) {
    const std::string& name = generator.name;
    if (!IsScriptIdentifier(name)) {
      if (on_error)
        on_error(kWarning,
                 "Generator " + QuotedJsString(name) +
                     " is left out of the generators script: its name is no script identifier",
                 Variant(), kReportDepth);
      continue;
    }
    text += generator.code.empty() ? "class " + name + " extends Generator {}" : generator.code;
    text += "\nglobalThis.generators." + name + " = " + name + ";\n\n";
  }
  text += "}) ()";
  return text;
}

}  // namespace velmoran
