// TPackage: the package description, its entries, loading and saving the folder, and the
// staging folder's rename.
#include "client/application/packages/package.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "client/application/app/applications.h"
#include "client/application/packages/bracketed_list.h"
#include "client/application/packages/package_files.h"
#include "client/application/ui/navigation/ui_navigation.h"
#include "client/application/ui/ui_manager.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "common/base/base_error.h"
#include "common/base/format.h"
#include "common/base/string_helpers.h"
#include "common/serialization/json_text.h"
#include "common/serialization/serialization_context.h"
#include "common/services/environment.h"
#include "platform/ascii_text.h"
#include "platform/confined_path.h"
#include "platform/exception.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPackageFile = "package.json";
constexpr const char* kClassesFile = "classes.json";
constexpr const char* kAppsFile = "apps.json";
constexpr const char* kClassesFolder = "classes";
constexpr const char* kAppsFolder = "apps";
constexpr const char* kDefaultVersion = "0.0.1";
// Each template line but the last is padded with blanks to this width before the values go in.
constexpr size_t kTemplateWidth = 61;

// The lines of "package.json" before padding and substitution.
constexpr const char* kTemplateLines[] = {
    "{",
    "  \"name\": \"${NAME}\",",
    "  \"description\": \"${DESC}\",",
    "  \"version\": \"${VERSION}\",",
    "  \"author\": \"Velmoran\",",
    "  \"links\": {",
    "      \"npm\": \"${URL}\"",
    "  },",
    "  \"origin\": {",
    "      \"name\": \"${ORIGIN.NAME}\",",
    "      \"id\": \"${ORIGIN.ID}\"",
    "  },",
    "  \"engine\": [",
    "      \"node >=0.1.90\"",
    "  ]",
    "}",
};

std::string Join(const std::string& folder, const char* name) { return (fs::path(folder) / name).string(); }

// The value as the inside of a JSON string literal: plain text stays as it is. Escaped, since
// a quote or backslash left as it is writes a package.json that no reader can load again.
std::string JsonInner(const std::string& value) {
  std::string quoted;
  AppendJsonString(quoted, value, false);
  // Drops the first and last character, the quotes that AppendJsonString puts around the value,
  // because the template has its own.
  return quoted.substr(1, quoted.size() - 2);
}

// Every placeholder replaced once, from left to right; the values are not searched again.
std::string Substitute(const std::string& text, const std::vector<std::pair<std::string, std::string>>& values) {
  std::string out;
  size_t p = 0;
  while (p < text.size()) {
    bool replaced = false;
    if (text.compare(p, 2, "${") == 0)
      for (const auto& [key, value] : values)
        if (text.compare(p, key.size(), key) == 0) {
          out += value;
          p += key.size();
          replaced = true;
          break;
        }
    // A "${" that starts none of the given placeholders is copied as it stands, one character at a
    // time.
    if (!replaced) out += text[p++];
  }
  return out;
}

[[noreturn]] void RaisePackageJson(const std::string& path, const std::string& text) {
  throw ESerializationError(Format("%s: %s", {Variant(path), Variant(text)}));
}

// A member's value as text; a container raises.
std::string MemberText(const TJsonNode& object, const char* name, bool required, const std::string& path,
                       const std::string& where) {
  const TJsonNode* member = object.Member(name);
  if (!member) {
    if (required) RaisePackageJson(path, Format("Value '%s%s' not found", {Variant(where), Variant(name)}));
    return {};
  }
  if (member->IsContainer()) RaisePackageJson(path, Format("Value '%s%s' is no text", {Variant(where), Variant(name)}));
  // A JSON null counts as present, so even a required member may be null and then reads as empty
  // text.
  if (member->Kind == TJsonNode::jNull) return {};
  return std::string(member->ValueText());
}

// The names of a list file, each checked; none without the file.
std::vector<std::string> ListedNames(const std::string& path, const std::string& fileName) {
  const std::string file = Join(path, fileName.c_str());
  if (!PackageFileExists(file)) return {};
  const std::string source = "\"" + fileName + "\"";
  std::vector<std::string> names;
  try {
    names = ReadBracketedList(ReadPackageText(file));
  } catch (const EEmptyListName&) {
    CheckPackageName({}, source);  // refuses the empty name as any name that names no file
    throw;
  }
  for (const std::string& name : names) CheckPackageName(name, source);
  return names;
}

}  // namespace

TPackage::TPackage(TSessionCachesAndSettings* session) : Tv8Object(), fSession(session) {
  fInfo.Version = kDefaultVersion;
}

TPackage::~TPackage() = default;

// ---- Description ------------------------------------------------------------------------------

std::string TPackage::StagingFolder(const std::string& packageName) {
  // The name is checked first because it becomes a folder name below node_modules/$installing.
  CheckPackageName(packageName, "the package");
  return ConfinedPath(Environment().AppsRootDir() + "node_modules/$installing", packageName);
}

// Renames the package and, when the old name has a staging folder on disk, moves that folder
// along. The name is stored last, so a failed move leaves the old name in place.
void TPackage::SetName(const std::string& value) {
  // An empty name names no staging folder to move to: the old one stays where it is.
  if (!fInfo.Name.empty() && !value.empty() && fInfo.Name != value) {
    std::string oldFolder;
    try {
      oldFolder = StagingFolder(fInfo.Name);
    } catch (const Exception&) {
      oldFolder.clear();  // an old name that names no folder has none to move
    }
    if (!oldFolder.empty() && PackageFolderExists(oldFolder)) {
      // The new name is checked only when there is a folder to move; otherwise it is stored as
      // given.
      const std::string newFolder = StagingFolder(value);
      std::error_code error;
      // Both names can mean the same folder where the file system ignores case, as with Abc and
      // ABC. Deleting the target would then delete the very folder about to be moved.
      if (PackageFolderExists(newFolder) && !fs::equivalent(oldFolder, newFolder, error))
        DeletePackageFolder(newFolder);
      fs::rename(oldFolder, newFolder, error);
      if (error)
        throw EInOutError(Format("Cannot move \"%s\" to \"%s\": %s",
                                 {Variant(oldFolder), Variant(newFolder), Variant(error.message())}));
    }
  }
  fInfo.Name = value;
}

TPackageInfo TPackage::ReadPackageInfo(const std::string& path) {
  TPackageInfo info;
  const std::string file = Join(path, kPackageFile);
  // A missing file is no error: the info keeps its initial values.
  if (!PackageFileExists(file)) return info;
  TJsonDocument document;
  document.Parse(ReadPackageText(file));
  const TJsonNode* root = document.Root();
  if (!root || root->Kind != TJsonNode::jObject) RaisePackageJson(file, "the text is no JSON object");
  info.Name = MemberText(*root, "name", false, file, "");
  // The default stands in only for an absent member. A null or empty version stays empty here, and
  // Load replaces it.
  info.Version = root->Member("version") ? MemberText(*root, "version", false, file, "") : kDefaultVersion;
  info.Description = MemberText(*root, "description", true, file, "");
  // The "origin" and "links" objects may be missing as a whole, but once present they need their
  // members: an origin without an id raises, naming 'origin.id'.
  if (const TJsonNode* origin = root->Member("origin")) {
    if (origin->Kind != TJsonNode::jObject) RaisePackageJson(file, "Value 'origin' is no object");
    info.SystemId = MemberText(*origin, "id", true, file, "origin.");
    info.SystemName = MemberText(*origin, "name", true, file, "origin.");
  }
  if (const TJsonNode* links = root->Member("links")) {
    if (links->Kind != TJsonNode::jObject) RaisePackageJson(file, "Value 'links' is no object");
    info.Url = MemberText(*links, "npm", true, file, "links.");
  }
  return info;
}

std::string TPackage::PackageJsonText(const TPackageInfo& info) {
  std::string text;
  const size_t count = std::size(kTemplateLines);
  for (size_t i = 0; i < count; ++i) {
    std::string line = kTemplateLines[i];
    // The line "  }," has 4 characters and so gets 57 blanks. Since the padding comes before the
    // substitution, a line with a placeholder can end up shorter or longer than the width.
    if (i + 1 < count && line.size() < kTemplateWidth) line.append(kTemplateWidth - line.size(), ' ');
    if (i > 0) text += '\n';
    text += line;
  }
  return Substitute(text, {{"${NAME}", JsonInner(info.Name)},
                           {"${VERSION}", JsonInner(info.Version)},
                           {"${DESC}", JsonInner(info.Description)},
                           {"${URL}", JsonInner(info.Url)},
                           {"${ORIGIN.ID}", JsonInner(info.SystemId)},
                           {"${ORIGIN.NAME}", JsonInner(info.SystemName)}});
}

// ---- Entries ----------------------------------------------------------------------------------

RefPtr<IPackageClass> TPackage::Class(int32_t index) { return RefPtr<IPackageClass>(ClassAt(index)); }

// An entry can sit in the list without a data class, so that is tested before its name is asked.
// The name must match exactly, while DeleteClass and DeleteClassData compare with AnsiSameText.
RefPtr<IPackageClass> TPackage::Class(const std::string& name) {
  for (int32_t i = 0; i < fClasses.Count(); ++i)
    if (ClassAt(i)->GetDataClass() && ClassAt(i)->Name() == name) return RefPtr<IPackageClass>(ClassAt(i));
  return nullptr;
}

RefPtr<IPackageClass> TPackage::AddClass() { return RefPtr<IPackageClass>(fClasses.AddSelf(New<TPackageClass>(this))); }

// Deletes the class folder before the list entry, because the folder path is built from the
// entry's name. Without a package path, or without a data class, only the entry goes.
void TPackage::DeleteClass(int32_t index) {
  TPackageClass* entry = ClassAt(index);
  if (!fPath.empty() && entry->GetDataClass())
    DeletePackageFolder(PackagePath(Join(fPath, kClassesFolder), entry->Name(), "a class"));
  fClasses.Delete(index);
}

void TPackage::DeleteClass(const std::string& name) {
  for (int32_t i = 0; i < fClasses.Count(); ++i)
    if (ClassAt(i)->GetDataClass() && AnsiSameText(ClassAt(i)->Name(), name)) {
      DeleteClass(i);
      // Stops at the first match; going on would walk a list whose indexes have just shifted.
      return;
    }
}

// Drops the data of the first matching class but keeps the class itself: the entry loses its data
// object and the class folder its "data" subfolder.
void TPackage::DeleteClassData(const std::string& name) {
  for (int32_t i = 0; i < fClasses.Count(); ++i) {
    TPackageClass* entry = ClassAt(i);
    if (!entry->GetDataClass() || !AnsiSameText(entry->Name(), name)) continue;
    entry->SetData(nullptr);
    if (!fPath.empty())
      DeletePackageFolder(Join(PackagePath(Join(fPath, kClassesFolder), entry->Name(), "a class"), "data"));
    return;
  }
}

RefPtr<IPackageApp> TPackage::App(int32_t index) { return RefPtr<IPackageApp>(AppAt(index)); }

RefPtr<IPackageApp> TPackage::App(const std::string& name) {
  for (int32_t i = 0; i < fApps.Count(); ++i)
    if (AppAt(i)->GetApp() && AppAt(i)->Name() == name) return RefPtr<IPackageApp>(AppAt(i));
  return nullptr;
}

RefPtr<IPackageApp> TPackage::AddApp() { return RefPtr<IPackageApp>(fApps.AddSelf(New<TPackageApp>(this))); }

void TPackage::DeleteApp(int32_t index) {
  TPackageApp* entry = AppAt(index);
  if (!fPath.empty() && entry->GetApp()) {
    // An application takes up a file and a folder side by side: the name Shop stands for
    // apps/Shop.json and apps/Shop. Both are deleted before the entry, which supplies the name.
    const std::string folder = PackagePath(Join(fPath, kAppsFolder), entry->Name(), "an application");
    DeletePackageFile(folder + ".json");
    DeletePackageFolder(folder);
  }
  fApps.Delete(index);
}

void TPackage::DeleteApp(const std::string& name) {
  for (int32_t i = 0; i < fApps.Count(); ++i)
    if (AppAt(i)->GetApp() && AppAt(i)->Name() == name) {
      DeleteApp(i);
      return;
    }
}

// ---- Loading ----------------------------------------------------------------------------------

void TPackage::Load(const std::string& path, int32_t mode) {
  // Checked first, so that a refused call leaves the present entries, path and mode untouched.
  if (mode == kPackageModeNone)
    throw EClientError(ClassName(), "Load", -1, esError, "Cannot load package before setting the mode to Install or Create.");
  fMode = mode;
  fClasses.Clear();
  fApps.Clear();
  // Once the path is set, deleting an entry also deletes its files below this folder.
  fPath = path;
  fInfo = ReadPackageInfo(path);
  if (fInfo.Version.empty()) fInfo.Version = kDefaultVersion;
  // A description without a name ends the load here, with mode and path set and no entries.
  if (fInfo.Name.empty()) return;
  CheckPackageName(fInfo.Name, "the package");
  // Every name is checked before anything is read or created.
  const std::vector<std::string> classNames = ListedNames(path, kClassesFile);
  const std::vector<std::string> appNames = ListedNames(path, kAppsFile);
  for (const std::string& name : classNames) {
    TPackageClass* entry = fClasses.AddSelf(New<TPackageClass>(this));
    LoadClass(*entry, name, PackagePath(Join(path, kClassesFolder), name, "a class"));
  }
  for (const std::string& name : appNames) {
    TPackageApp* entry = fApps.AddSelf(New<TPackageApp>(this));
    LoadApp(*entry, name, PackagePath(Join(path, kAppsFolder), name, "an application"));
  }
}

// Fills an entry according to the mode. Create loads it from the folder. Install first looks for a
// class of that name in the gateway's list, then with a query: a class that is found is attached
// to the entry and only its data is loaded from the folder, while an unknown one is loaded from
// the folder as in Create.
void TPackage::LoadClass(TPackageClass& entry, const std::string& name, const std::string& folder) {
  if (fMode == kPackageModeCreate) {
    entry.Load(folder);
    return;
  }
  // In any other mode the entry stays in the list as it was created.
  if (fMode != kPackageModeInstall) return;
  RefPtr<IDataClass> known;
  if (TDataClasses* classes = fSession->RecordGateway().GetDataClasses())
    if (TDataClass* found = classes->GetByName(name)) known = RefPtr<IDataClass>(AsDataClassInterface(found));
  if (!known) {
    RefPtr<TDataClasses> list = New<TDataClasses>(&fSession->RecordGateway(), true);
    list->SetDisableSecurity(true);
    list->GetCondition()->Where("NAME", TConditionOperator::coEqual, Variant(name));
    list->Open();
    // The variable known takes a reference of its own, since list is released at the end of this
    // block.
    if (TDataClass* first = list->First()) known = RefPtr<IDataClass>(AsDataClassInterface(first));
  }
  if (!known) {
    entry.Load(folder);
    return;
  }
  entry.SetDataClass(known.get());
  entry.LoadData(folder);
}

// Works like LoadClass, except that an application already known is just attached to the entry and
// nothing is read from the folder for it. The search asks the navigation first, if there is one,
// and then queries the applications by name.
void TPackage::LoadApp(TPackageApp& entry, const std::string& name, const std::string& folder) {
  if (fMode == kPackageModeCreate) {
    entry.Load(folder);
    return;
  }
  if (fMode != kPackageModeInstall) return;
  RefPtr<IApplication> known;
  if (TUIManager* ui = ExistingUIManager(fSession))
    if (TUINavigation* navigation = ui->ExistingNavigation())
      if (TUINavigationNode* node = navigation->FindApp(name))
        if (TApplication* app = node->App()) known = RefPtr<IApplication>(app);
  if (!known) {
    RefPtr<TApplications> list = New<TApplications>(fSession, nullptr, false);
    list->SetDisableSecurity(true);
    list->GetCondition()->Where("NAME", TConditionOperator::coEqual, Variant(name));
    list->Open();
    if (TApplication* first = list->First()) known = RefPtr<IApplication>(first);
  }
  if (!known) {
    entry.Load(folder);
    return;
  }
  entry.SetApp(known.get());
}

// ---- Saving -----------------------------------------------------------------------------------

void TPackage::Save(const std::string& path) {
  // Saving needs the Install mode; any other mode raises before the disk is touched.
  if (fMode != kPackageModeInstall)
    throw EClientError(ClassName(), "Save", -1, esError, "Cannot save a package in `create` mode.");
  // Every name is checked before anything is written.
  std::vector<std::string> classNames, appNames;
  // The names gathered here are used again below for the folders and the list files, so name i
  // must keep belonging to entry i: the entry lists may not change in between.
  for (int32_t i = 0; i < fClasses.Count(); ++i) {
    classNames.push_back(ClassAt(i)->Name());
    CheckPackageName(classNames.back(), "a class");
  }
  for (int32_t i = 0; i < fApps.Count(); ++i) {
    appNames.push_back(AppAt(i)->Name());
    CheckPackageName(appNames.back(), "an application");
  }
  ForcePackageFolder(path);
  // Works on a copy, so that the id and name of the current system reach package.json while fInfo
  // keeps the origin it had.
  TPackageInfo info = fInfo;
  info.SystemId = fSession->LoginState().SystemId();
  info.SystemName = fSession->LoginState().SystemName();
  WritePackageText(Join(path, kPackageFile), PackageJsonText(info), true);

  const std::string classesFolder = Join(path, kClassesFolder);
  for (int32_t i = 0; i < fClasses.Count(); ++i)
    ClassAt(i)->Save(PackagePath(classesFolder, classNames[static_cast<size_t>(i)], "a class"));
  // The list file follows the class folders, so an error while saving a class leaves the previous
  // list in place. With no classes the file is deleted, because a missing file reads as no names,
  // while an old one would bring removed classes back on the next load.
  if (classNames.empty())
    DeletePackageFile(Join(path, kClassesFile));
  else
    WritePackageText(Join(path, kClassesFile), WriteBracketedList(classNames), false);

  // Applications come after the classes and their list, so an error from here on leaves the class
  // part already written.
  const std::string appsFolder = Join(path, kAppsFolder);
  for (int32_t i = 0; i < fApps.Count(); ++i)
    AppAt(i)->Save(PackagePath(appsFolder, appNames[static_cast<size_t>(i)], "an application"));
  // As with the classes, an old apps.json left behind would go on naming applications that are
  // gone.
  if (appNames.empty())
    DeletePackageFile(Join(path, kAppsFile));
  else
    WritePackageText(Join(path, kAppsFile), WriteBracketedList(appNames), false);
}

RefPtr<IPackage> NewPackage(TSessionCachesAndSettings& session) { return RefPtr<IPackage>(New<TPackage>(&session)); }

}  // namespace velmoran
