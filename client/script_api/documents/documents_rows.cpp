/*
 * Lists the document script classes as rows, each pairing a script name with its native type and
 * the function that registers its members.
 */
#include "client/script_api/documents/documents_rows.h"

#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "client/script_api/documents/document_file_js.h"

namespace velmoran {

std::vector<TScriptClassRow> DocumentClassRows() {
  return {
      {"DocumentFile", "", &kNative<TDocumentFile>, &RegisterDocumentFileChain},
      {"DocumentFiles", "", &kNative<TDocumentFiles>, &RegisterDocumentFilesChain},
  };
}

}  // namespace velmoran
