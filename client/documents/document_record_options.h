// The document layer's operations for data records: with them the file list of a record of
// a document class (TDataRecord::Files) is a TDocumentFiles read from the server, an export
// or import of a record takes its files along, and a version's revert makes its files the
// document's current ones. The program puts them into the options of its sessions
// (programs/velmoran_command/session_creator.h), a test into those of the session it builds.
#pragma once

#include "client/records/contracts/document_files_interface.h"
#include "client/records/contracts/record_session.h"
#include "common/base/base_interface.h"

namespace velmoran {

class TDataRecord;

// The factory AddDocumentFiles puts in: the opened file list of the record, none for a
// record whose session is no client session.
RefPtr<IDocumentFiles> NewSessionDocumentFiles(TDataRecord* record);

// Fills the document files, their exchange with a folder and the version revert of the
// options. A record whose session is no client session gets no files.
void AddDocumentFiles(TRecordSessionOptions& options);

}  // namespace velmoran
