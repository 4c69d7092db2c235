// Makes the document files of data records the ones of this layer: after InstallDocumentFiles
// the file list of a record of a document class (TDataRecord::Files) is a TDocumentFiles
// read from the server. The program installs them at start-up, before any record asks.
#pragma once

#include "client/records/contracts/document_files_interface.h"
#include "common/base/base_interface.h"

namespace velmoran {

class TDataRecord;

// The factory InstallDocumentFiles installs: the opened file list of the record, none for a
// record whose session is no client session.
RefPtr<IDocumentFiles> NewSessionDocumentFiles(TDataRecord* record);

// Installs the factory for the process. A record whose session is no client session gets
// no files.
void InstallDocumentFiles();

}  // namespace velmoran
