// The listing of a node's files in IDE mode: the document files of the node's folder or
// application, then what the local cache folder of those files holds besides them. The
// folder scan stays inside that folder: it reads only its direct entries and passes over
// symbolic links, so that a link in the cache never pulls outside files into the tree.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "client/application/app/application.h"
#include "client/application/ui/navigation/ui_navigation.h"
#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "common/services/cache_folders.h"

namespace velmoran {

namespace {

namespace fs = std::filesystem;

struct TCachedEntry {
  std::string path;  // the entry's full path, with "/"
  bool folder;
};

// The direct entries of the folder that are plain files or folders (no links), by name.
std::vector<TCachedEntry> CachedEntries(const std::string& folder) {
  std::vector<TCachedEntry> entries;
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root.empty() || !IsFolderNoFollow(root)) return entries;
  std::error_code error;
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    if (fs::is_symlink(status)) continue;
    if (!fs::is_directory(status) && !fs::is_regular_file(status)) continue;
    entries.push_back({root + "/" + it->path().filename().string(), fs::is_directory(status)});
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return entries;
}

}  // namespace

void TUINavigationNode::PopulateFiles() {
  TUINavigation* navigation = Navigation();
  if (!navigation || !fSession) return;
  // a. The placeholder goes.
  if (_Nodes)
    for (int32_t i = 0; i < _Nodes->Count(); ++i)
      if (navigation->IsDummyFile(_Nodes->Get(i)->File())) {
        _Nodes->Delete(_Nodes->Get(i));
        break;
      }
  // b. The files of the folder, else of the application (none without the file-access right).
  RefPtr<TDocumentFiles> files;
  if (_File) {
    files = RefPtr<TDocumentFiles>(_File->Files());
  } else if (_App) {
    RefPtr<IDocumentFiles> own = _App->Files();
    files = RefPtr<TDocumentFiles>(own ? dynamic_cast<TDocumentFiles*>(own->_obj()) : nullptr);
  }
  if (!files) return;
  for (int32_t i = 0; i < files->Count(); ++i) {
    TDocumentFile* file = files->Get(i);
    if (!file) continue;
    if (file->GetShortName().empty()) {
      TUIManager* ui = Manager();
      if (ui) ui->LockUI();
      try {
        file->Retrieve(false, std::string());
      } catch (...) {
        if (ui) ui->UnlockUI();
        throw;
      }
      if (ui) ui->UnlockUI();
      continue;
    }
    TUINavigationNode* child = Nodes()->Add(_App.get(), file);
    if (file->GetIsFolder()) child->Nodes()->Add(_App.get(), navigation->DummyFile());
  }
  // c. What the local cache folder holds besides the listed files.
  if (!_App) return;
  std::string appFolder = _App->FilesCacheDir();
  for (const TCachedEntry& entry : CachedEntries(files->CacheDir())) {
    if (entry.path.compare(0, appFolder.size(), appFolder) != 0) continue;  // never outside the files' folder
    const std::string name = entry.path.substr(appFolder.size());
    if (name.empty()) continue;
    if (entry.folder ? FindPath(entry.path) != nullptr : FindFile(entry.path) != nullptr) continue;
    RefPtr<TDocumentFile> file(New<TDocumentFile>(fSession, nullptr, _App.get(), _File.get()));
    file->SetValueByName("NAME", Variant(name));
    if (entry.folder) file->SetFlags(TDocumentFileFlags{ffFolder});
    TUINavigationNode* child = Nodes()->Add(_App.get(), file.get());
    if (entry.folder) child->Nodes()->Add(_App.get(), navigation->DummyFile());
  }
}

}  // namespace velmoran
