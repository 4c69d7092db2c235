// loadModule and downloadDataClass of the module loader (client/script_api/global/velmoran_modules.h).
#include <sys/stat.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/script_text/js_class_script.h"
#include "client/script_text/js_text.h"
#include "client/binding/engine/v8_engine.h"
#include "client/marshalling/script_calls.h"
#include "client/records/classes/class_meta_files.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/script_api/global/module_code_cache.h"
#include "client/script_api/global/velmoran_modules.h"
#include "client/session/icon_interface.h"
#include "client/session/session.h"
#include "common/base/base_error.h"
#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"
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

// The modules of data classes that this process has written or found in place, by path: the
// bytes of the file and the text they hold. A load of such a file that still holds those
// bytes takes the text as it is instead of deciphering it again; any other file is read and
// deciphered as before. The paths are also those whose code cache the loader keeps: a load
// notes the hash of the text it handed over, which the cache made from it is kept under.
class TModuleTexts {
public:
  void Remember(const std::string& path, const std::string& bytes, const std::string& text) {
    // Only a text that deciphering would give back byte for byte.
    const bool exact = IsWellFormedUtf8(text);
    const std::lock_guard<std::mutex> lock(fLock);
    fClassModules.insert_or_assign(path, std::string());
    if (!exact) {
      fTexts.erase(path);
      return;
    }
    fTexts.insert_or_assign(path, TEntry{bytes, text});
  }
  // The text of the file's bytes when they are the remembered ones.
  bool Find(const std::string& path, const std::string& bytes, std::string& text) {
    const std::lock_guard<std::mutex> lock(fLock);
    const auto found = fTexts.find(path);
    if (found == fTexts.end() || found->second.bytes != bytes) return false;
    text = found->second.text;
    return true;
  }
  // Whether the file is a data class's module; if so, the hash of the text a load handed over
  // is noted for the cache that the compile makes of it.
  bool NoteLoadedText(const std::string& path, const std::string& textHash) {
    const std::lock_guard<std::mutex> lock(fLock);
    const auto found = fClassModules.find(path);
    if (found == fClassModules.end()) return false;
    found->second = textHash;
    return true;
  }
  // The noted hash of the module's loaded text, once: empty when no load noted one since.
  std::string TakeLoadedTextHash(const std::string& path) {
    const std::lock_guard<std::mutex> lock(fLock);
    const auto found = fClassModules.find(path);
    if (found == fClassModules.end()) return {};
    return std::exchange(found->second, std::string());
  }

private:
  struct TEntry {
    std::string bytes, text;
  };
  std::mutex fLock;
  std::unordered_map<std::string, TEntry> fTexts;
  std::unordered_map<std::string, std::string> fClassModules;  // path -> hash of the loaded text
};

TModuleTexts& ModuleTexts() {
  static TModuleTexts texts;
  return texts;
}

}  // namespace

bool LoadModule(TSession& session, const std::string& path, Tv8JsObject* result) {
  if (session.IsDeveloperMode() || !TPathHelper::IsScriptFile(path) || !IsRegularFile(path)) return false;
  // Deciphered before anything is handed over: a damaged file raises and nothing runs.
  const std::string content = ReadTextFile(path);
  std::string text;
  if (!ModuleTexts().Find(path, content, text)) text = DecipherText(content, kEncipheredModuleMarker, path);
  if (result) {
    result->Set<std::string>("__format", "module");
    result->Set<std::string>("__source", text);
    const std::string textHash = text.empty() ? std::string() : ModuleTextHash(text);
    if (!textHash.empty() && ModuleTexts().NoteLoadedText(path, textHash)) {
      const std::string cache = ReadModuleCodeCache(path, textHash, Tv8Engine::Version());
      if (!cache.empty()) result->Set<Variant>("__cache", TVarUtils::BytesToVariantArray(cache));
      result->Set<bool>("__keepCache", true);
    }
  }
  return !text.empty();
}

bool KeepModuleCache(const std::string& path, const Variant& cache) {
  const std::string textHash = ModuleTexts().TakeLoadedTextHash(path);
  if (textHash.empty()) return false;
  const std::vector<uint8_t> bytes = TVarUtils::VariantArrayToBytes(cache);
  if (bytes.empty()) return false;
  WriteModuleCodeCache(path, textHash, Tv8Engine::Version(),
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return true;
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
  const std::string content = session.IsDeveloperMode() ? text : EncipherText(text, kEncipheredModuleMarker);
  WriteRebuildableFile(target, content, kDataClassModuleMode);
  if (!session.IsDeveloperMode()) ModuleTexts().Remember(target, content, text);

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
