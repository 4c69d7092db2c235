#include "client/documents/document_record_options.h"

#include <filesystem>
#include <system_error>

#include "client/documents/document_files.h"
#include "client/documents/file_versions.h"
#include "client/records/contracts/document_files_exchange.h"
#include "client/session/roles/login_state.h"

namespace velmoran {

namespace {

TDocumentFiles* FilesOf(IDocumentFiles& files) { return dynamic_cast<TDocumentFiles*>(files._obj()); }

}  // namespace

RefPtr<IDocumentFiles> NewSessionDocumentFiles(TDataRecord* record) {
  auto* session = record ? dynamic_cast<TSessionLoginState*>(record->RecordSession()) : nullptr;
  if (!session) return nullptr;
  RefPtr<TDocumentFiles> files = New<TDocumentFiles>(session, record, nullptr);
  files->Open();
  return RefPtr<IDocumentFiles>(files.get());
}

void AddDocumentFiles(TRecordSessionOptions& options) {
  options.DocumentFiles = &NewSessionDocumentFiles;
  options.VersionRevert = FileVersionsRevert();
  // A record exported to a folder takes its files along ("files.json" and "files"); an
  // import reads them back only from a folder that holds such an index.
  options.DocumentFilesExchange = TDocumentFilesExchange{
      [](IDocumentFiles& files, const std::string& directory) {
        if (TDocumentFiles* list = FilesOf(files)) list->ExportData(directory);
      },
      [](IDocumentFiles& files, const std::string& directory) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(std::filesystem::path(directory) / "files.json", error)) return;
        if (TDocumentFiles* list = FilesOf(files)) list->ImportData(directory);
      },
  };
}

}  // namespace velmoran
