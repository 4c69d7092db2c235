// The record side of an application on disk: system applications, the cache folder, the
// rename that moves it, the delete guard and the main files.
#include "client/application/app/application.h"

#include "client/application/app/app_folder_moves.h"
#include "common/base/string_helpers.h"
#include "common/services/cache_folders.h"
#include "common/services/environment.h"
#include "platform/confined_path.h"

namespace velmoran {

namespace {

constexpr const char* kRenameSystem =
    "You cannot rename system application %s because it is necessary for the proper functioning of the system.";
constexpr const char* kDeleteSystem =
    "You cannot delete system application %s because it is necessary for the proper functioning of the system.";

const std::string kSystemPrefix(26, '0');

// The folder below the applications root that the name stands for (before confinement).
std::string RelativeAppFolder(const std::string& name) {
  std::string folder;
  size_t start = 0;
  while (true) {
    const size_t dot = name.find('.', start);
    folder += AdjustForFileSystem(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    folder += '/';
    start = dot + 1;
  }
  return folder;
}

// AppCacheDir without raising: false when the name leaves the root or names no folder.
bool TryAppCacheDir(const std::string& type, const std::string& name, std::string& folder) {
  const std::string& root = Environment().AppsRootDir();
  // A module's name is a package path below "node_modules", never that folder itself.
  const bool confined = type == "M" ? TryConfinedPath(root + "node_modules", name, folder)
                                    : TryConfinedPath(root, RelativeAppFolder(name), folder);
  if (confined) folder += '/';
  return confined;
}

// The first of the names that the files hold, in the order given; null when none.
RefPtr<IDocumentFile> FirstFileNamed(IDocumentFiles* files, std::initializer_list<const char*> names) {
  if (!files) return nullptr;
  for (const char* name : names)
    for (int32_t i = 0; i < files->Count(); ++i) {
      RefPtr<IDocumentFile> file = files->FileAt(i);
      if (file && file->FileName() == name) return file;
    }
  return nullptr;
}

}  // namespace

// ---- System applications ----------------------------------------------------------------------

bool TApplication::IsSystemApplicationID(const std::string& id) {
  if (id.size() < kSystemPrefix.size() || id.compare(0, kSystemPrefix.size(), kSystemPrefix) != 0) return false;
  // "8" after the zeros marks an ordinary application unless a "0" follows it.
  if (id.size() > kSystemPrefix.size() && id[kSystemPrefix.size()] == '8')
    return id.size() > kSystemPrefix.size() + 1 && id[kSystemPrefix.size() + 1] == '0';
  return true;
}

bool TApplication::IsSystemApplication() const { return IsSystemApplicationID(ID()); }

void TApplication::BeforeDelete(bool& allowDelete, bool& keepDeleted) {
  if (IsSystemApplication())
    throw EClientError(ClassName(), "BeforeDelete", -1, esWarning, kDeleteSystem, {Variant(GetName())});
  TDataRecord::BeforeDelete(allowDelete, keepDeleted);
}

// ---- Cache folder -----------------------------------------------------------------------------

std::string TApplication::AppCacheDir(const std::string& type, const std::string& name) {
  std::string folder;
  if (!TryAppCacheDir(type, name, folder))
    throw EPathConfinement("The application name \"" + name + "\" does not name a folder inside " +
                           Environment().AppsRootDir());
  return folder;
}

std::string TApplication::CacheDir() { return AppCacheDir(GetType(), GetName()); }

std::string TApplication::FilesCacheDir() { return CacheDir(); }

// ---- Rename -----------------------------------------------------------------------------------

void TApplication::SetName(const std::string& value) {
  const std::string oldName = GetName();
  if (value == oldName) return;
  if (IsSystemApplication())
    throw EClientError(ClassName(), "SetName", -1, esWarning, kRenameSystem, {Variant(oldName)});
  // The cache folder of the old name moves to the folder of the new one; a new name that
  // leaves the applications root is refused before anything changes.
  std::string oldFolder;
  bool moved = false;
  if (!oldName.empty() && TryAppCacheDir(GetType(), oldName, oldFolder) &&
      IsFolderNoFollow(NormalFolderPath(oldFolder))) {
    const std::string newFolder = AppCacheDir(GetType(), value);
    if (newFolder != oldFolder) {
      if (!fFolderMoves) fFolderMoves = std::make_unique<TAppFolderMoves>(Environment().AppsRootDir());
      fFolderMoves->Move(NormalFolderPath(oldFolder), NormalFolderPath(newFolder));
      moved = true;
    }
  }
  try {
    SetValueByName("NAME", Variant(value));
  } catch (...) {
    if (moved) fFolderMoves->UndoLast();
    throw;
  }
  // A read-only record keeps its name, and so does its folder.
  if (moved && GetName() != value) fFolderMoves->UndoLast();
}

void TApplication::Save() {
  try {
    TDataRecord::Save();
  } catch (...) {
    if (fFolderMoves) fFolderMoves->Undo();
    throw;
  }
  if (fFolderMoves && !IsChanged()) fFolderMoves->Commit();
}

void TApplication::AfterCancel() {
  if (fFolderMoves) fFolderMoves->Undo();
  TDataRecord::AfterCancel();
}

// ---- Main files -------------------------------------------------------------------------------

RefPtr<IDocumentFile> TApplication::Main() {
  return FirstFileNamed(Files().get(), {"index.mjs", "index.js", "package.json"});
}

RefPtr<IDocumentFile> TApplication::MainHtml() { return FirstFileNamed(Files().get(), {"index.html"}); }

}  // namespace velmoran
