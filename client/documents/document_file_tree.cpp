/*
 * Gathers a record's file tree into one flat array and fetches its rows in that order. The
 * gathering ends before the first Retrieve, so the fetch does not run inside the tree walk, and
 * the counted references keep each row alive meanwhile.
 */
#include "client/documents/document_file_tree.h"

#include <string>

#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "common/services/enciphered_text.h"
#include "common/services/path_helper.h"

namespace velmoran {

std::vector<RefPtr<IDocumentFile>> AllDocumentFiles(IDocumentFiles* files) {
  std::vector<RefPtr<IDocumentFile>> all;
  ForEachDocumentFile(files, [&all](IDocumentFile& file) { all.emplace_back(&file); });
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
