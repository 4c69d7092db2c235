/*
 * Registers a factory that gives a record its opened file list, or null when the record is null or
 * its session is no TSession, then runs InstallFileVersions.
 */
#include "client/documents/install_document_files.h"

#include "client/documents/document_files.h"
#include "client/documents/file_versions.h"
#include "client/session/session.h"

namespace velmoran {

void InstallDocumentFiles() {
  SetDocumentFilesFactory([](TDataRecord* record) -> RefPtr<IDocumentFiles> {
    auto* session = record ? dynamic_cast<TSession*>(record->RecordSession()) : nullptr;
    if (!session) return nullptr;
    RefPtr<TDocumentFiles> files = New<TDocumentFiles>(session, record, nullptr);
    files->Open();
    return RefPtr<IDocumentFiles>(files.get());
  });
  InstallFileVersions();
}

}  // namespace velmoran
