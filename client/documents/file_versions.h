// The past versions of document files and their revert.
//
// A past version of a document is a TDataRecordVersion (client/records/versions): its
// file list (TDataRecord::Files of the version) holds the files as they were, read by the
// version's VER. A past version
// of one file is a row of that file's version list (TDocumentFile::Versions), a
// TFileVersions read with "/document/file/versions"; its rows carry the version number
// (MAJOR, MINOR of the answer). The rows of both keep their local copies in the temporary
// folder: a top-level row at <temporary folder>/<row ID>/VER<major>.<minor>/<short name>, a
// row in a version folder inside the folder's copy. Version lists are read-only: adding to them is
// refused ("Cannot add file. File version object is read-only!"), their rows cannot be
// renamed or replaced, and editing, saving or deleting the rows stop with the silent EAbort.
//
// Reverting one version row (TDocumentFile::RevertToThisVersion) or a whole document
// version (TDocumentFiles::RevertToThisVersion on the document's current list, which the
// document version's revert calls through FileVersionsRevert) makes the document's current
// row with the same ID
// take the version's NAME, ARCHID, FLAG, FSIZE, FHASH, SHASH, SDAT, LWT, LINKC and LINKD
// (a row missing since is made again, with its missing folders); a current local copy whose
// last-write time differs from the version's LWT is replaced by the version's content.
// Folders keep their local copies (their contents may hold the user's unsaved work).
//
// Ownership: as the other file rows and lists.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "client/documents/document_files.h"
#include "client/records/contracts/version_revert_handler.h"

namespace velmoran {

class TFileVersions : public TDocumentFiles {
public:
  // The versions of the file (not counted); the rows belong to the file's document.
  TFileVersions(TSessionLoginState* session, TDocumentFile* file);

  void Open() override;
  // The base load, and each row takes MAJOR and MINOR of its answer row.
  void Load(IData* data) override;
  void BeforeAdd() override;
  RefPtr<TRecords> CreateRecords() override;
  RefPtr<TRecord> CreateRecord() override;
  TDocumentFile* VersionedFile() const noexcept { return fFile; }

private:
  TDocumentFile* fFile;  // not counted
};

// A row of a file's version list (or of a folder inside one), over the version fields
// (client/documents/document_file_fields.h): MAJOR and MINOR are its version number.
class TFileVersionRow : public TDocumentFile {
public:
  TFileVersionRow(TSessionLoginState* session, TDocumentFiles* records, TDataRecord* owner, TDocumentFile* parent);

  RefPtr<TRecord> CreateRecord() override;

  // Writes MAJOR and MINOR (no edit: the row is read-only).
  void SetVersion(int32_t major, int32_t minor);
};

// Whether the row is a past version: a row of a document version, or a row of a file's
// version list or below one of its folders.
bool IsVersionRow(const TDocumentFile& row);
// Whether the row is a row of a file's version list or below one of its folders.
bool IsFileVersionRow(const TDocumentFile& row);
// Whether the list holds past versions (a document version's files, a file's versions, or
// the rows below a folder of either): it is read-only, and adding to it is refused.
bool IsVersionList(const TDocumentFiles& list);
// Whether the list holds a file's versions or the rows below a folder of one: its rows
// belong to that file, whatever document the list names as its owner.
bool IsFileVersionList(const TDocumentFiles& list);

// The document a version row belongs to (of a document version: the version's document;
// of a file's versions: the file's document); null for any other row.
TDataRecord* VersionRowDocument(const TDocumentFile& row);
// False exactly for rows of a document version.
bool IsLatestVersion(const TDocumentFile& row);
// Fills the child list of a folder row of a file's version list (as it opens): the whole
// file set of the folder's version (its VER) is read and the folder's rows are taken out of
// it from the last to the first (so they stand in reverse order), with the folder's version
// number, read-only. Nothing for the children of any
// other row.
void ReadVersionFolder(TDocumentFile& folder, TDocumentFiles& children);

// The way document versions revert their files: the document's current list takes over the
// version's (TDocumentFiles::RevertToThisVersion), then the document is saved
// (TRecordSessionOptions::VersionRevert).
TVersionRevertHandler FileVersionsRevert();

}  // namespace velmoran
