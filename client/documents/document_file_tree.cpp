#include "client/documents/document_file_tree.h"

#include <string>

#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "common/services/enciphered_text.h"
#include "common/services/path_helper.h"

namespace velmoran {

namespace {

void CollectFiles(IDocumentFiles* files, std::vector<RefPtr<IDocumentFile>>& all) {
  if (!files) return;
  for (int32_t i = 0; i < files->Count(); ++i) {
    RefPtr<IDocumentFile> file = files->Get(i);
    if (!file) continue;
    all.push_back(file);
    if (auto* row = dynamic_cast<TDocumentFile*>(file.get()); row && row->HasFiles()) CollectFiles(row->Files(), all);
  }
}

}  // namespace

std::vector<RefPtr<IDocumentFile>> AllDocumentFiles(IDocumentFiles* files) {
  std::vector<RefPtr<IDocumentFile>> all;
  CollectFiles(files, all);
  return all;
}

void RetrieveModuleFiles(IDocumentFiles* files, bool developerMode) {
  for (const RefPtr<IDocumentFile>& file : AllDocumentFiles(files)) {
    const bool folder = file->IsFolder();
    file->Retrieve(!developerMode && TPathHelper::IsScriptFile(file->FileName()),
                   folder ? std::string() : std::string(kEncipheredModuleMarker));
  }
}

}  // namespace velmoran
