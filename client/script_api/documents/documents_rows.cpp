#include "client/script_api/documents/documents_rows.h"

#include "client/documents/document_files.h"
#include "client/script_api/documents/document_files_js.h"

namespace velmoran {

std::vector<TScriptClassRow> DocumentClassRows() {
  return {
      {"DocumentFile", "", &kNative<TDocumentFile>, nullptr},
      {"DocumentFiles", "", &kNative<TDocumentFiles>, &RegisterDocumentFilesChain},
  };
}

}  // namespace velmoran
