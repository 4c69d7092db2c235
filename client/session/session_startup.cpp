// The start-up scripts of the session's script context and its clean-up script; the texts
// are built in client/session/session_startup_scripts.cpp.
#include <exception>
#include <utility>

#include "client/binding/engine/script_error.h"
#include "client/binding/engine/v8_context.h"
#include "client/binding/templates/class_template.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/script_text/js_class_declarations.h"
#include "client/script_text/js_generators_script.h"
#include "client/script_text/js_text.h"
#include "client/script_text/session_startup_scripts.h"
#include "client/session/lists/icons.h"
#include "client/session/session.h"
#include "client/session/session_types_file.h"
#include "common/base/string_helpers.h"
#include "common/services/environment.h"

namespace velmoran {

std::vector<std::string> TSession::StartupSystemClasses() {
  std::vector<std::string> names;
  TDataClasses* classes = GetDataClasses();
  if (!classes) return names;
  for (int32_t i = 0; i < classes->Count(); ++i) {
    TDataClass* dataClass = classes->Get(i);
    const std::string jsName = dataClass->GetJSName();
    if (jsName.empty()) {
      Error(v8ekWarning, "Data class doesn't have JSName defined: " + dataClass->GetName(), Variant(), 5);
      continue;
    }
    if (!dataClass->IsSystemClass()) continue;
    if (!IsScriptIdentifier(jsName)) {
      Error(v8ekWarning,
            "Data class " + dataClass->GetName() + " is left out of the scripts: its script name " +
                JsStringLiteral(jsName) + " is no script identifier",
            Variant(), 5);
      continue;
    }
    names.push_back(jsName);
  }
  return names;
}

void TSession::JSContextRunStartupScripts() {
  const TOrvEnvironment& env = fServices.Env();
  const std::string& apps = env.AppsRootDir();
  const std::string& cache = env.CacheRootDir();
  const bool developer = IsDeveloperMode();
  Tv8Context* context = _js_context;
  // Extends the type declaration file in developer mode: the first text of a context follows
  // what the registration wrote (the file is written anew, so that what an earlier context of
  // the engine added is not declared twice), the others are appended. A file that stays
  // locked is reported once and left alone for the rest of the start-up, so that it costs one
  // wait.
  if (developer && !fTypesFileHead) fTypesFileHead = ReadTypesFile(cache);
  bool typesFileFailed = false;
  bool typesFileStarted = false;
  const auto declare = [&](const std::string& text) {
    if (!developer || typesFileFailed) return;
    const std::string failure =
        typesFileStarted ? AppendToTypesFile(cache, text) : WriteTypesFile(cache, *fTypesFileHead + text);
    typesFileStarted = true;
    typesFileFailed = !failure.empty();
    if (typesFileFailed) Error(v8ekWarning, failure, Variant(), 5);
  };

  std::string declarations;
  std::vector<std::string> iterable;
  for (const RefPtr<TClassTemplate>& tmpl : fJavaScriptEngine->Classes())
    if (tmpl->DeclaresIterator()) iterable.push_back(tmpl->Name());
  const std::string base = StartupClassesBaseScript(developer, declarations, iterable);
  declare(declarations);
  context->Run(TStartupScriptNames::ClassesBase(apps), base);

  // The members' declarations of the derived classes, where the engine has their templates.
  fJavaScriptEngine->FunctionDescription("debugBreak", kDebugBreakDescription);
  for (const char* name : {"__Class", "__Record", "__Query"}) {
    TClassTemplate* tmpl = fJavaScriptEngine->GetClass(name);
    if (!tmpl) continue;
    const bool query = std::string(name) == "__Query";
    for (const auto& [member, desc] : query ? StartupQueryDescriptions() : StartupJoinDescriptions())
      tmpl->SetFunctionDescription(member, desc);
  }

  context->Run(TStartupScriptNames::Aliases(apps), StartupAliasesScript());
  declare(StartupAliasesDeclarations());

  fStartupSystemClasses = StartupSystemClasses();
  const std::vector<std::string>& systemClasses = fStartupSystemClasses;
  if (developer) {
    if (TDataClasses* classes = GetDataClasses()) {
      const JSGenerate_ClassTypeDefines_ErrorCallback onError =
          [this](int32_t kind, const std::string& message, const Variant& data, int32_t depth) {
            Error(kind, message, data, depth);
          };
      for (int32_t i = 0; i < classes->Count(); ++i) {
        TDataClass* dataClass = classes->Get(i);
        if (dataClass->GetJSName().empty()) continue;
        declare(JSGenerate_ClassTypeDefines(dataClass, StartupIconDeclarations(dataClass), onError));
      }
    }
  }
  context->Run(TStartupScriptNames::ClassesInit(cache), StartupClassesInitScript(systemClasses, developer));
  context->Run(TStartupScriptNames::ConverterSigner(apps), StartupConverterSignerScript());
  context->Run(TStartupScriptNames::Container(apps), StartupContainerScript());
  context->Run(TStartupScriptNames::PostInit(cache), StartupPostInitScript(systemClasses, developer));

  // A failing generator script is reported (as a warning) and leaves the context without
  // generator classes: dropped without a word, scripts would miss generators.* unexplained.
  JSEvaluateGenerators();
}

std::string TSession::StartupIconDeclarations(TDataClass* dataClass) {
  if (dataClass->GetName() != kIconClass) return {};
  std::string lines;
  RefPtr<IIconList> icons = GetIcons();
  if (!icons) return lines;
  for (const std::string& name : icons->Names()) {
    const std::string identifier = AdjustForJavaScript(name);
    if (identifier.empty() || identifier == "prototype" || identifier == "constructor") continue;
    lines += "  static readonly " + identifier + ": string;\n";
  }
  return lines;
}

void TSession::JSContextRunCleanupScript() {
  _js_context->Run(TStartupScriptNames::Cleanup(fServices.Env().CacheRootDir()),
                   StartupCleanupScript(std::exchange(fStartupSystemClasses, {})));
}

}  // namespace velmoran
