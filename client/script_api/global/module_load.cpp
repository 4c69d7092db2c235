// loadModule and downloadDataClass of the module loader (client/script_api/global/velmoran_modules.h).
#include <sys/stat.h>

#include <string>

#include "client/script_text/js_class_script.h"
#include "client/script_text/js_text.h"
#include "client/marshalling/script_calls.h"
#include "client/records/classes/class_meta_files.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/script_api/global/velmoran_modules.h"
#include "client/session/icon_interface.h"
#include "client/session/session.h"
#include "common/base/base_error.h"
#include "common/base/string_helpers.h"
#include "common/services/enciphered_text.h"
#include "common/services/file_helper.h"
#include "common/services/path_helper.h"
#include "common/services/text_file_reader.h"
#include "platform/atomic_file.h"

namespace velmoran {

namespace {

constexpr const char* kDataClassModuleFileName = "class.mjs";
constexpr const char* kIconClassName = "SYS$ICON";
constexpr mode_t kDataClassModuleMode = 0600;

// One static member per icon of the session, "  static <identifier> = "<name>";": what
// the class of icons adds to its collection class. Names that leave no identifier are left
// out, and so are "prototype" and "constructor", which no class may have as a field: one
// such icon would keep the whole module from loading.
std::string IconMembers(TSession& session) {
  std::string out;
  const RefPtr<IIconList> icons = session.GetIcons();
  if (!icons) return out;
  for (const std::string& name : icons->Names()) {
    const std::string identifier = AdjustForJavaScript(name);
    if (identifier.empty() || identifier == "prototype" || identifier == "constructor") continue;
    out += "  static " + identifier + " = " + JsStringLiteral(name) + ";\n";
  }
  return out;
}

}  // namespace

bool LoadModule(TSession& session, const std::string& path, Tv8JsObject* result) {
  if (session.IsDeveloperMode() || !TPathHelper::IsScriptFile(path) || !IsRegularFile(path)) return false;
  // Deciphered before anything is handed over: a damaged file raises and nothing runs.
  const std::string text = DecipherText(ReadTextFile(path), kEncipheredModuleMarker, path);
  if (result) {
    result->Set<std::string>("__format", "module");
    result->Set<std::string>("__source", text);
  }
  return !text.empty();
}

bool DownloadDataClass(TSession& session, const std::string& specifier, const std::string& /*parent*/,
                       Tv8JsObject* request) {
  TDataClasses* classes = specifier.empty() ? nullptr : session.GetDataClasses();
  TDataClass* dataClass = classes ? classes->GetByJSName(specifier) : nullptr;
  if (!dataClass)
    throw EClientError("Velmoran", "downloadDataClass", -1, esError,
                       "Cannot import " + specifier + ". Data class " + specifier + " does not exist in the system");

  const std::string folder = dataClass->CacheDir();
  const std::string target = folder + kDataClassModuleFileName;
  const std::string extra = dataClass->GetName() == kIconClassName ? IconMembers(session) : std::string();
  const std::string text =
      JSGenerate_Class(dataClass, true, false, false, false, extra,
                       [&session](int32_t kind, const std::string& message, const Variant& data, int32_t depth) {
                         session.Error(kind, message, data, depth);
                       });
  ForceClassFolder(folder);
  // The module is made again from the class on every download: a file that holds its bytes
  // already is left alone, and none is flushed to disk.
  WriteRebuildableFile(target, session.IsDeveloperMode() ? text : EncipherText(text, kEncipheredModuleMarker),
                       kDataClassModuleMode);

  if (request) {
    request->Set<std::string>("__path", target);
    request->Set<std::string>("__dir", folder);
    request->Set<std::string>("__class", dataClass->GetJSName());
    request->Set<std::string>("__id", dataClass->GetID());
    request->Set<std::string>("__name", dataClass->GetName());
    request->Set<std::string>("__label", dataClass->GetLabel());
    request->Set<std::string>("__desc", dataClass->GetDescription());
  }
  return true;
}

}  // namespace velmoran
