// downloadModule: the module loader's request for a relative specifier or for an application or
// module by name. A named module's files are fetched from the server into its cache folder below
// the applications root first.
//
// Whatever the specifier says, the path handed back stays inside the applications root or the
// data-class cache, also through symbolic links: a specifier that would lead elsewhere raises an
// error instead of reaching files outside.
#include "client/script_api/global/module_download.h"
#include "client/records/contracts/record_session.h"

#include <filesystem>
#include <system_error>

#include "client/application/app/application.h"
#include "client/application/app/application_cache.h"
#include "client/application/app/applications.h"
#include "client/application/ui/navigation/ui_navigation.h"
#include "client/documents/document_file_tree.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/script_eval.h"
#include "client/script_api/global/velmoran_modules.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "common/base/format.h"
#include "common/services/environment.h"
#include "common/services/file_helper.h"
#include "platform/confined_path.h"

namespace velmoran {

namespace {

constexpr const char* kReferrerOutside = "Cannot import %s. Refferer is outside of the system bounds.";
constexpr const char* kPathOutside = "Cannot import %s. The module path leaves the system bounds.";
constexpr const char* kNoModuleName = "Cannot import %s. The specifier names no module.";
constexpr const char* kNoModule =
    "Cannot import %s. Module %s does not exist in the system. Double-click to find the module in NPM registry.";
constexpr const char* kAddModuleScript =
    "async ()=> {\r\n"
    "  let app = App.instances.find(a => a.name == `System.Management.ModuleManager`);\r\n"
    "  if(!app) { \r\n"
    "     app = await ui.navigation.find(`System.Management.ModuleManager`)?.app?.newInstanceAsync();\r\n"
    "     await app?.run();\r\n"
    "  }\r\n"
    "  await app?.search(`${MODULE}`);\r\n"
    "}";

std::string WithoutTrailingDelimiters(std::string path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

// The folder part of a path, with its final "/" ("" when it has none).
std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool HasExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && (path.find('/', dot) == std::string::npos);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// Whether the path lies inside the applications root or the data-class cache, by whole folders and
// with its links resolved.
bool InsideSystem(const std::string& path) {
  const TOrvEnvironment& env = Environment();
  return IsPathInside(env.AppsRootDirNoTrailingDelimiter(), path) ||
         IsPathInside(WithoutTrailingDelimiters(env.ClassRootDir()), path);
}

void RequireInsideSystem(const std::string& path, const std::string& specifier) {
  if (!InsideSystem(path)) throw EArgumentException(Format(kPathOutside, {Variant(specifier)}));
}

// Finds the module at the path: the file itself, or for a path without extension the script file
// with ".js", else ".mjs", appended; a folder is taken before those script files for relative
// specifiers and after them, without its trailing "/", for named ones.
bool Locate(std::string& path, bool folderFirst) {
  if (IsRegularFile(path) || (folderFirst && IsFolder(path))) return true;
  if (!HasExtension(path))
    for (const char* extension : {".js", ".mjs"})
      if (IsRegularFile(path + extension)) {
        path += extension;
        return true;
      }
  if (folderFirst || !IsFolder(path)) return false;
  path = WithoutTrailingDelimiters(path);
  return true;
}

// Where the module was found: its path and folder.
void SetLocation(Tv8JsObject* request, const std::string& path) {
  request->Set<std::string>("__path", path);
  request->Set<std::string>("__dir", FolderPart(path));
}

// What the request learns of a named module (empty for a file inside a module).
struct TModuleRecord {
  std::string className, id, name, label, description;
};

void FillRequest(Tv8JsObject* request, const std::string& path, const TModuleRecord& module) {
  if (!request) return;
  SetLocation(request, path);
  request->Set<std::string>("__class", module.className);
  request->Set<std::string>("__id", module.id);
  request->Set<std::string>("__name", module.name);
  request->Set<std::string>("__label", module.label);
  request->Set<std::string>("__desc", module.description);
}

bool DownloadRelative(const std::string& specifier, const std::string& parent, Tv8JsObject* request) {
  const std::string base = IsFolder(parent) ? parent : FolderPart(parent);
  std::string relative = specifier;
  if (!relative.starts_with("../")) {
    relative.erase(0, relative.find_first_not_of('.'));
    relative.erase(0, relative.find_first_not_of('/'));
  }
  std::string path = base;
  if (!relative.empty()) path = (path.empty() || path.back() == '/' ? path : path + '/') + relative;
  RequireInsideSystem(path, specifier);
  if (!Locate(path, true)) return false;
  RequireInsideSystem(path, specifier);
  if (request) SetLocation(request, path);
  return true;
}

// The application record of the name: the one the session's cache holds for it, else the first
// "SYS$APP" record of that NAME (read without security checks), kept in the cache.
TApplication* LookupApplication(TSessionCachesAndSettings& session, const std::string& name) {
  TApplicationCacheEntry* entry = ApplicationCache(&session.ScriptHost(), name);
  // The navigation tree, when the session has one, knows the application already.
  if (!entry->Application)
    if (TUIManager* ui = ExistingUIManager(&session))
      if (TUINavigation* navigation = ui->ExistingNavigation())
        if (TUINavigationNode* node = navigation->FindApp(name))
          if (TApplication* app = node->App()) entry->Application = RefPtr<IApplication>(app);
  if (!entry->Application) {
    RefPtr<TApplications> list = New<TApplications>(&session, nullptr, false);
    list->SetDisableSecurity(true);
    RefPtr<IConditionItem> item = list->GetCondition()->Add();
    item->SetFieldName("NAME");
    item->SetOperator(TConditionOperator::coEqual);
    item->AddParam(Variant(name));
    list->Open();
    if (TApplication* first = list->First()) entry->Application = RefPtr<IApplication>(first);
  }
  return entry->Application ? dynamic_cast<TApplication*>(entry->Application->_obj()) : nullptr;
}

// Fetches the application's files, those in its sub-folders too; script files stay enciphered
// outside developer mode.
void RetrieveFiles(TRecordSession& session, TApplication& app) {
  RefPtr<IDocumentFiles> files = app.Files();
  RetrieveModuleFiles(files.get(), session.IsDeveloperMode());
}

// The click handler of the missing-module message; empty when it cannot be made.
Variant AddModuleHandler(TSessionScriptHost& session, const std::string& name) {
  Tv8Context* context = session.JSContext();
  if (!context) return Variant();
  try {
    return Eval<Variant>(context, Environment().AppsRootDir() + "__addModule.js", AddModuleHandlerSource(name));
  } catch (const std::exception&) {
    return Variant();  // the message goes without its action
  }
}

bool DownloadNamed(TSessionCachesAndSettings& session, const std::string& scheme, const std::string& specifier,
                   const std::string& parent, Tv8JsObject* request) {
  if (!InsideSystem(parent)) throw EArgumentException(Format(kReferrerOutside, {Variant(specifier)}));
  size_t split = specifier.find('/');
  if (specifier.starts_with('@') && scheme == "module:" && split != std::string::npos)
    split = specifier.find('/', split + 1);
  const std::string moduleName = specifier.substr(0, split);
  if (moduleName.empty()) throw EArgumentException(Format(kNoModuleName, {Variant(specifier)}));

  TApplication* app = LookupApplication(session, moduleName);
  if (!app) {
    const std::string missing = Format(kNoModule, {Variant(moduleName), Variant(moduleName)});
    session.ScriptHost().Error(2, missing, AddModuleHandler(session.ScriptHost(), moduleName));
    // The loader's import fails with the same text.
    if (request) request->Set<std::string>("__missing", missing);
    return false;
  }
  RetrieveFiles(session.RecordGateway(), *app);

  // The application's files lie in its cache folder (below "node_modules" for a module).
  std::string path = app->FilesCacheDir();
  TModuleRecord module;
  module.name = moduleName;
  if (split != std::string::npos) {
    path += specifier.substr(split + 1);
  } else {
    if (RefPtr<IDocumentFile> main = app->Main()) path = main->LocalPath();
    module = {app->GetAppClassName(), app->ID(), app->GetName(), app->GetLabel(), app->GetDescription()};
  }
  RequireInsideSystem(path, specifier);
  if (!Locate(path, false)) return false;
  RequireInsideSystem(path, specifier);
  FillRequest(request, path, module);
  return true;
}

}  // namespace

std::string AddModuleHandlerSource(const std::string& moduleName) {
  std::string escaped;
  for (size_t i = 0; i < moduleName.size(); ++i) {
    const char c = moduleName[i];
    if (c == '\\' || c == '`' || (c == '$' && i + 1 < moduleName.size() && moduleName[i + 1] == '{')) escaped += '\\';
    escaped += c;
  }
  std::string source = kAddModuleScript;
  const std::string placeholder = "${MODULE}";
  source.replace(source.find(placeholder), placeholder.size(), escaped);
  return source;
}

bool DownloadModule(TSessionCachesAndSettings& session, const std::string& /*loaderType*/, const std::string& scheme,
                    const std::string& specifier, const std::string& parent, Tv8JsObject* request) {
  if (specifier.starts_with('.')) return DownloadRelative(specifier, parent, request);
  return DownloadNamed(session, scheme, specifier, parent, request);
}

}  // namespace velmoran
