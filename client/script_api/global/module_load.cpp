// loadModule and downloadDataClass of the module loader (client/script_api/global/velmoran_modules.h).
#include <sys/stat.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/binding/engine/v8_engine.h"
#include "client/marshalling/script_calls.h"
#include "client/records/classes/class_meta_files.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/global/module_code_cache.h"
#include "client/script_api/global/velmoran_modules.h"
#include "client/script_text/js_class_script.h"
#include "client/script_text/js_text.h"
#include "client/session/lists/icon_interface.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "common/base/base_error.h"
#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"
#include "common/services/enciphered_text.h"
#include "common/services/file_helper.h"
#include "common/services/text_file_reader.h"
#include "platform/atomic_file.h"
#include "platform/mutex.h"

namespace velmoran {

namespace {

constexpr const char* kDataClassModuleFileName = "class.mjs";
constexpr const char* kIconClassName = "SYS$ICON";
constexpr mode_t kDataClassModuleMode = 0600;

// One static member per icon of the session, "  static <identifier> = "<name>";": what
// the class of icons adds to its collection class. Names that leave no identifier are left
// out, and so are "prototype" and "constructor", which no class may have as a field: one
// such icon would keep the whole module from loading.
std::string IconMembers(TRecordSession& session) {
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
// bytes of the file, the text they hold and its hash. A load of such a file that still holds
// those bytes takes the text and its hash as they are instead of deciphering and hashing it
// again; any other file is read and deciphered as before. The paths are also those whose code
// cache the loader keeps: a load notes the hash of the text it handed over, which the cache
// made from it is kept under.
class TModuleTexts {
public:
  void Remember(const std::string& path, const std::string& bytes, const std::string& text,
                const std::string& textHash) {
    // Only a text that deciphering would give back byte for byte.
    const bool exact = IsWellFormedUtf8(text);
    TMutexLock lock(fLock);
    fClassModules.insert_or_assign(path, std::string());
    if (!exact) {
      fTexts.erase(path);
      return;
    }
    fTexts.insert_or_assign(path, TEntry{bytes, text, textHash});
  }
  // The text of the file's bytes and its hash when they are the remembered ones.
  bool Find(const std::string& path, const std::string& bytes, std::string& text, std::string& textHash) {
    TMutexLock lock(fLock);
    const auto found = fTexts.find(path);
    if (found == fTexts.end() || found->second.bytes != bytes) return false;
    text = found->second.text;
    textHash = found->second.textHash;
    return true;
  }
  // Whether the file is a data class's module; if so, the hash of the text a load handed over
  // is noted for the cache that the compile makes of it.
  bool NoteLoadedText(const std::string& path, const std::string& textHash) {
    TMutexLock lock(fLock);
    const auto found = fClassModules.find(path);
    if (found == fClassModules.end()) return false;
    found->second = textHash;
    return true;
  }
  // The code cache read ahead for the module's text of that hash (possibly empty: none kept),
  // for its next load to take once.
  void KeepReadCache(const std::string& path, const std::string& textHash, std::string cache) {
    TMutexLock lock(fLock);
    fReadCaches.insert_or_assign(path, TReadCache{textHash, std::move(cache)});
  }
  // The cache read ahead for the text of that hash; false when none was (the entry goes either way).
  bool TakeReadCache(const std::string& path, const std::string& textHash, std::string& cache) {
    TMutexLock lock(fLock);
    const auto found = fReadCaches.find(path);
    if (found == fReadCaches.end()) return false;
    const bool fits = found->second.textHash == textHash;
    if (fits) cache = std::move(found->second.cache);
    fReadCaches.erase(found);
    return fits;
  }
  void DropReadCaches() {
    TMutexLock lock(fLock);
    fReadCaches.clear();
  }
  // The noted hash of the module's loaded text, once: empty when no load noted one since.
  std::string TakeLoadedTextHash(const std::string& path) {
    TMutexLock lock(fLock);
    const auto found = fClassModules.find(path);
    if (found == fClassModules.end()) return {};
    return std::exchange(found->second, std::string());
  }

private:
  struct TEntry {
    std::string bytes, text, textHash;
  };
  TMutex fLock;
  std::unordered_map<std::string, TEntry> fTexts GUARDED_BY(fLock);
  // path -> hash of the loaded text
  std::unordered_map<std::string, std::string> fClassModules GUARDED_BY(fLock);
  struct TReadCache {
    std::string textHash, cache;
  };
  // path -> the code cache read ahead
  std::unordered_map<std::string, TReadCache> fReadCaches GUARDED_BY(fLock);
};

TModuleTexts& ModuleTexts() {
  static TModuleTexts texts;
  return texts;
}

// A data class's module made and written: its folder, its file, its text and, outside
// developer mode, the text's hash (the key of its code cache).
struct TClassModule {
  std::string folder, target, text, textHash;
};

// Makes the class's module again and writes it where the file does not hold its bytes already
// (none is flushed to disk). `onError` takes what the generator reports.
TClassModule WriteClassModule(TRecordSession& session, TDataClass* dataClass, const std::string& extra,
                              const JSGenerate_ClassTypeDefines_ErrorCallback& onError) {
  TClassModule module;
  module.folder = dataClass->CacheDir();
  module.target = module.folder + kDataClassModuleFileName;
  module.text = JSGenerate_Class(dataClass, true, false, false, false, extra, onError);
  ForceClassFolder(module.folder);
  const std::string content =
      session.IsDeveloperMode() ? module.text : EncipherText(module.text, kEncipheredModuleMarker);
  WriteRebuildableFile(module.target, content, kDataClassModuleMode);
  if (!session.IsDeveloperMode()) {
    module.textHash = ModuleTextHash(module.text);
    ModuleTexts().Remember(module.target, content, module.text, module.textHash);
  }
  return module;
}

// The modules made ahead of a context's start-up (PrepareDataClassModules), by the data class
// they were made of; a download takes its class's module once.
class TPreparedModules {
public:
  void Reset(std::unordered_map<const TDataClass*, TClassModule> modules) {
    TMutexLock lock(fLock);
    fModules = std::move(modules);
  }
  bool Take(const TDataClass* dataClass, TClassModule& module) {
    TMutexLock lock(fLock);
    const auto found = fModules.find(dataClass);
    if (found == fModules.end()) return false;
    module = std::move(found->second);
    fModules.erase(found);
    return true;
  }

private:
  TMutex fLock;
  std::unordered_map<const TDataClass*, TClassModule> fModules GUARDED_BY(fLock);
};

TPreparedModules& PreparedModules() {
  static TPreparedModules modules;
  return modules;
}

// Whether the definitions of the class and of its bases are in the class cache and current:
// a module is made ahead only from files, never from the server.
bool DefinitionsInPlace(TDataClass* dataClass) {
  constexpr int kMaxBases = 64;
  RefPtr<IDataClass> current(dataClass);
  for (int steps = 0; current && steps < kMaxBases; ++steps) {
    auto* cls = dynamic_cast<TDataClass*>(current.get());
    if (!cls) return false;
    const TClassFileAge age = ClassFileAge(cls->CacheDir() + kClassDefinitionFileName, cls->GetModificationDate());
    if (age == TClassFileAge::Missing || age == TClassFileAge::Older) return false;
    current = cls->GetBaseClass();
  }
  return !current;
}

}  // namespace

bool LoadModule(TRecordSession& session, const std::string& path, Tv8JsObject* result) {
  // Only ".mjs" and ".js" in exact case: the loader asks for files of those names, and a file
  // such as "x.JS" is left to the engine. (The retrieve of an application's files, which
  // decides which files stay enciphered, ignores the case: TPathHelper::IsScriptFile.)
  const bool scriptName = path.ends_with(".mjs") || path.ends_with(".js");
  if (session.IsDeveloperMode() || !scriptName || !IsRegularFile(path)) return false;
  // Deciphered before anything is handed over: a damaged file raises and nothing runs.
  const std::string content = ReadTextFile(path);
  std::string text, textHash;
  if (!ModuleTexts().Find(path, content, text, textHash)) text = DecipherText(content, kEncipheredModuleMarker, path);
  if (result) {
    result->Set<std::string>("__format", "module");
    result->Set<std::string>("__source", text);
    if (text.empty())
      textHash.clear();
    else if (textHash.empty())
      textHash = ModuleTextHash(text);
    if (!textHash.empty() && ModuleTexts().NoteLoadedText(path, textHash)) {
      std::string cache;
      if (!ModuleTexts().TakeReadCache(path, textHash, cache))
        cache = ReadModuleCodeCache(path, textHash, Tv8Engine::Version());
      if (!cache.empty()) result->Set<Variant>("__cache", TVarUtils::BytesToVariantArray(cache));
      result->Set<bool>("__keepCache", true);
    }
  }
  return !text.empty();
}

bool KeepModuleCache(const std::string& path, std::string_view cache) {
  const std::string textHash = ModuleTexts().TakeLoadedTextHash(path);
  if (textHash.empty() || cache.empty()) return false;
  WriteModuleCodeCache(path, textHash, Tv8Engine::Version(), cache);
  return true;
}

bool DownloadDataClass(TSessionScriptHost& session, const std::string& specifier, const std::string& /*parent*/,
                       Tv8JsObject* request) {
  TDataClasses* classes = specifier.empty() ? nullptr : session.RecordGateway().GetDataClasses();
  TDataClass* dataClass = classes ? classes->GetByJSName(specifier) : nullptr;
  if (!dataClass)
    throw EClientError("Velmoran", "downloadDataClass", -1, esError,
                       "Cannot import " + specifier + ". Data class " + specifier + " does not exist in the system");

  TClassModule module;
  if (!PreparedModules().Take(dataClass, module)) {
    const std::string extra =
        dataClass->GetName() == kIconClassName ? IconMembers(session.RecordGateway()) : std::string();
    module = WriteClassModule(session.RecordGateway(), dataClass, extra,
                              [&session](int32_t kind, const std::string& message, const Variant& data, int32_t depth) {
                                session.Error(kind, message, data, depth);
                              });
  }
  if (request) {
    request->Set<std::string>("__path", module.target);
    request->Set<std::string>("__dir", module.folder);
    request->Set<std::string>("__class", dataClass->GetJSName());
    request->Set<std::string>("__id", dataClass->GetID());
    request->Set<std::string>("__name", dataClass->GetName());
    request->Set<std::string>("__label", dataClass->GetLabel());
    request->Set<std::string>("__desc", dataClass->GetDescription());
  }
  return true;
}

void PrepareDataClassModules(TSessionCachesAndSettings& session, bool ahead) noexcept {
  std::unordered_map<const TDataClass*, TClassModule> modules;
  if (ahead) try {
    // Only a list the login has built: building one asks the server.
    TDataClasses* classes = session.BuiltDataClasses();
    for (int32_t i = 0; classes && i < classes->Count(); ++i) {
      TDataClass* dataClass = classes->Get(i);
      // The classes the start-up imports, but for the icons (their module lists the session's
      // icons); a class whose generator reports anything is left to its download, which
      // reports it in its place.
      const std::string jsName = dataClass->GetJSName();
      if (jsName.empty() || !dataClass->IsSystemClass() || !IsScriptIdentifier(jsName) ||
          dataClass->GetName() == kIconClassName || !DefinitionsInPlace(dataClass))
        continue;
      bool reported = false;
      try {
        TClassModule module =
            WriteClassModule(session.RecordGateway(), dataClass, std::string(),
                             [&reported](int32_t, const std::string&, const Variant&, int32_t) { reported = true; });
        if (reported) continue;
        // Its code cache too, which the load would read next.
        if (!session.RecordGateway().IsDeveloperMode())
          ModuleTexts().KeepReadCache(module.target, module.textHash,
                                      ReadModuleCodeCache(module.target, module.textHash, Tv8Engine::Version()));
        modules.emplace(dataClass, std::move(module));
      } catch (const std::exception&) {
        // The download makes it again and raises in its place.
      }
    }
  } catch (const std::exception&) {
  }
  if (!ahead) ModuleTexts().DropReadCaches();
  PreparedModules().Reset(std::move(modules));
}

}  // namespace velmoran
