// The versions of a document record. Every version is a record of the system class
// "SYS$VERSION" that the server keeps for one document; the document's own VersionID names
// its current version.
//
//   TDataRecordVersions: the read-only list of a document's versions. Open asks the
//     server once ("/document/versions" with the document's transaction, class, storage
//     and ID) unless the document is new, and loads every data block of the answer in
//     the order the server sends them; an answer without blocks leaves the list closed,
//     so that the next Open asks again. No version can be added through the list.
//   TDataRecordVersion: one version. It can be neither edited nor deleted; its files are
//     those of that version (the record's Files, read by its VER); RevertToThisVersion
//     makes them the document's current files: the document is checked out when it is
//     not, its current file list takes the version's files over, the document is saved
//     and, when the revert checked it out, checked in with its numbers kept. A revert that
//     fails after it checked the document out (its save or its check-in refused) undoes
//     that check-out (RevertInOwnCheckOut).
//
// Cache folders: the list's is the temporary folder with the document's ID; a version's
// is the list's with "VER<major>.<minor>/".
//
// Ownership: the list and its versions do not count the document (it holds the list).
//
// Threads: the document's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/records/list/data_records.h"
#include "client/records/contracts/record_part.h"
#include "client/records/core/data_record.h"

namespace velmoran {

inline constexpr const char* kVersionClassName = "SYS$VERSION";

class TDataRecordVersion;

// The check-out around a revert's work (of a document version, or of one row of a file's
// versions): a document that is not checked out is checked out first and checked in again
// after the work, its version numbers kept and without comment. When the work or that
// check-in fails, the check-out made here is undone (the document's edit cancelled first)
// and the failure raised; a failing undo leaves that first error to the caller. So a failed
// revert leaves the document as it was, and no check-out that nobody asked for keeps the
// other users from it; the revert can simply be repeated. A document the user has checked
// out already stays checked out, whatever happens.
void RevertInOwnCheckOut(TDataRecord& document, const std::function<void()>& work);

class TDataRecordVersions : public TDataRecords, public virtual IRecordPart {
public:
  // The list of the session's class "SYS$VERSION"; a session without that class fails the
  // assertion of every list without a class.
  TDataRecordVersions(TRecordSession* session, TDataRecord* document);

  void Open() override;
  // Adding a version raises the silent EAbort.
  void BeforeAdd() override;
  RefPtr<TRecords> CreateRecords() override;
  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "VERSION"; }
  std::string CacheDir() override;

  TDataRecord* Document() const noexcept { return fDocument; }
  // The document went while the list lived on: the list and its versions forget it
  // (client/records/contracts/record_part.h); opening the list again raises.
  void RecordGone() noexcept override;
  // The version at the index (EListError outside the list); the base's templates stay.
  using TDataRecords::Get;
  TDataRecordVersion* Get(int32_t index) const { return TRecords::Get<TDataRecordVersion>(index); }

private:
  TDataRecord* fDocument;  // not counted; null once RecordGone
  bool fRecordGone = false;
};

class TDataRecordVersion : public TDataRecord, public virtual IRecordPart {
public:
  TDataRecordVersion(TRecordSession* session, IDataClass* dataClass, IRecordList* records, TDataRecord* document);

  RefPtr<TRecord> CreateRecord() override;
  // Editing or deleting a version raises the silent EAbort.
  void BeforeEdit() override;
  void BeforeDelete(bool& allowDelete, bool& keepDeleted) override;
  std::string ObjectType() const override { return "VERSION"; }
  std::string CacheDir() override;

  TDataRecord* Document() const noexcept { return fDocument; }
  // The document went while the version lived on: it forgets it (a revert then raises).
  void RecordGone() noexcept override;
  // CMNT as text; empty without one.
  std::string GetVersionComment() const;
  // VERD; the null date without one.
  TDateTime GetVersionCompletitionDate() const;
  // Makes this version's files the document's current files (see the top of this file).
  void RevertToThisVersion();

private:
  TDataRecord* fDocument;  // not counted; null once RecordGone
  bool fRecordGone = false;
};

}  // namespace velmoran
