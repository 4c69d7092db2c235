// TPackageApp: an application of a package read from and written to its folder.
#include "client/application/packages/package_app.h"

#include <filesystem>

#include "client/application/packages/package.h"
#include "client/application/packages/package_application.h"
#include "client/application/packages/package_files.h"
#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "client/documents/local_copy.h"
#include "common/base/base_error.h"
#include "common/base/string_helpers.h"
#include "common/model/class_fields.h"
#include "platform/confined_path.h"
#include "platform/stream.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

std::string Join(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Adds every file of the folder under its name, and every subfolder as a folder entry
// filled the same way.
void MirrorFolder(TDocumentFiles& files, const std::string& folder) {
  // A row below a folder is named by its path from the top ("lib/util.mjs").
  const std::string prefix = files.Parent() ? files.Parent()->GetName() : std::string();
  const TPackageFolderEntries entries = ListPackageFolder(folder);
  for (const std::string& file : entries.files)
    files.InternalAdd(TDocumentFile::PathCombine(prefix, file), Join(folder, file), false);
  for (const std::string& sub : entries.folders) {
    TDocumentFile* row = files.InternalAdd(TDocumentFile::PathCombine(prefix, sub), std::string(), true);
    MirrorFolder(*row->Files(), Join(folder, sub));
  }
}

// Writes the files of the list into the folder: folder entries as subfolders, the others
// copied from their local copies (fetched first).
void WriteFiles(TDocumentFiles& files, const std::string& folder) {
  for (int32_t i = 0; i < files.Count(); ++i) {
    TDocumentFile* row = files.Get(i);
    if (!row) continue;
    // Names come from the server: the copy stays below the folder.
    const std::string target = ConfinedPath(folder, AdjustForFileSystem(row->GetShortName()));
    if (row->GetIsFolder()) {
      ForcePackageFolder(target);
      WriteFiles(*row->Files(), target);
      continue;
    }
    row->Retrieve(false, std::string());
    const std::string local = row->Path();
    if (PackageFolderExists(local)) {
      DeletePackageFolder(target);
      CopyPackageFolder(local, target);
    } else if (PackageFileExists(local)) {
      CopyPackageFile(local, target);
    }
  }
}

}  // namespace

TPackageApp::TPackageApp(TPackage* package) : Tv8Object(), fPackage(package) {}

std::string TPackageApp::Name() { return fApp ? fApp->GetName() : std::string(); }

void TPackageApp::Load(const std::string& folder) {
  const std::string recordFile = folder + ".json";
  if (!PackageFolderExists(folder) || !PackageFileExists(recordFile)) return;
  RefPtr<TPackageApplication> app(New<TPackageApplication>(fPackage));
  {
    TFileStream in(recordFile, fmOpenRead | fmNoFollow);
    app->LoadFromStream(in, dsfJS);
  }
  const std::string staging = app->CacheDir();
  DeletePackageFolder(WithoutSlash(staging));
  RefPtr<IDocumentFiles> files = app->Files();
  auto* list = dynamic_cast<TDocumentFiles*>(files.get());
  if (!list) throw EClientError(ClassName(), "Load", -1, esError, "The application class of the package has no files.");
  if (app->GetType() == "M") {
    // The module travels as one compressed folder file without name, whose local copy is
    // the application's files folder itself.
    RefPtr<TRecord> record = list->TRecords::Add();
    auto* row = static_cast<TDocumentFile*>(record.get());
    row->SetValueByName("VER", Variant(app->VersionID()));
    row->InternalSetValueByIndex(row->IndexOfField("FSIZE"), Variant(int64_t{0}), true);
    const std::string local = WithoutSlash(app->FilesCacheDir());
    DeletePackageFolder(local);
    CopyPackageFolder(folder, local);
    row->SetIsCompressed(true);
  } else {
    MirrorFolder(*list, folder);
  }
  fApp = RefPtr<IApplication>(app.get());
}

void TPackageApp::Save(const std::string& folder) {
  if (!fApp) return;
  auto* app = dynamic_cast<TApplication*>(fApp.get());
  if (!app) return;
  ForcePackageFolder(folder);
  EmptyPackageFolder(folder);
  {
    DeletePackageFile(folder + ".json");
    TFileStream out(folder + ".json", fmCreate | fmNoFollow);
    app->SaveToStream(out, dsfJS, false, TClassFieldAttributes{faValue});
  }
  RefPtr<IDocumentFiles> files = app->Files();
  if (auto* list = dynamic_cast<TDocumentFiles*>(files.get())) WriteFiles(*list, folder);
}

}  // namespace velmoran
