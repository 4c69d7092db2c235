// TDocumentFiles: a list of document file rows (client/documents/document_file.h) - the
// top-level files of a document record, or the children of one folder row.
//
// Open reads the rows of the owner's version from the server ("/document/files" with the
// owner's transaction, data class, storage and VER) once, unless the owner is new or the
// list holds a folder's children, and arranges the flat answer into the folder tree: each
// row whose NAME has a folder part moves into the child list of the row named like that
// folder; a folder that no row stands for is made as a folder row named by its path
// (unmodified, so that it is fetched like the others). Then the files-open event goes to
// the owner's dispatcher and to its list's; the files-clear event goes there before the rows
// are cleared (Clear, and so Close, Refresh and Assign). A row appended to a list takes the
// list's folder row as its parent.
//
// Editing (document_files_edit.cpp): rows are added from local paths, copied from other
// documents, linked and moved, only while the document is new or checked out by the logged
// user; names stay unique ("report.pdf", "report (1).pdf", ...), and a row added to a
// folder's list is named below the folder.
//
// The upload plan (document_files_plan.cpp): BeginFilesUpdate turns the deleted, new and
// modified rows of the tree into a plan (packing and enciphering content as the document's
// class demands) that the document's add or edit sends; EndFilesUpdate takes the server's
// archive ids and builds back and tidies the local copies. ExportData and ImportData
// (document_files_export.cpp) write the files with their index "files.json" into a folder
// and read them back.
//
// Ownership: the owner and the parent are not counted; the list holds its rows.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>
#include <map>
#include <string>

#include "client/documents/document_file.h"
#include "client/records/contracts/document_files_interface.h"
#include "client/records/contracts/document_files_update.h"
#include "common/model/records.h"

namespace velmoran {

class TSessionLoginState;

class TDocumentFileTransfer;
class TDocumentFiles;

// Walks the rows of a list in order: MoveNext advances and answers whether there was a next
// row, GetCurrent is the row reached (the index starts before the first row). As a C++
// iterator (TDocumentFiles::begin and end) it serves range-for. The list is not counted: it
// must outlive the walk, and rows added or removed meanwhile shift it.
class TDocumentFilesEnumerator {
public:
  explicit TDocumentFilesEnumerator(const TDocumentFiles* list, int32_t index = -1) noexcept
      : fList(list), fIndex(index) {}
  bool MoveNext();
  TDocumentFile* GetCurrent() const;

  TDocumentFile* operator*() const { return GetCurrent(); }
  TDocumentFilesEnumerator& operator++() noexcept {
    ++fIndex;
    return *this;
  }
  bool operator==(const TDocumentFilesEnumerator& other) const noexcept = default;

private:
  const TDocumentFiles* fList;  // not counted
  int32_t fIndex;
};

class TDocumentFiles : public TRecords,
                       public virtual IDocumentFiles,
                       public virtual IDocumentFilesUpdate,
                       public virtual IRecordPart {
public:
  TDocumentFiles(TSessionLoginState* session, TDataRecord* owner, TDocumentFile* parent);
  // A list whose rows have the given fields (the version fields for a file's versions).
  TDocumentFiles(TSessionLoginState* session, TClassFields* fields, TDataRecord* owner, TDocumentFile* parent);

  // The process-wide fields of the rows (document_file_fields.cpp), loaded on the first call
  // from "files.fields" in the program's files folder and shared by every row and list; a
  // field file that is missing or faulty raises its error, and the next call tries again.
  static TClassFields* InitFileFields();
  // The fields of the rows of a file's version list: the file fields followed by MAJOR
  // (default 1), MINOR (default 0) and BUILD (default 0), the version number of the stored
  // content, as integer data fields; a name the field file defines already is found there
  // first. Loaded on the first call as InitFileFields is.
  static TClassFields* InitFileVersionFields();

  // --- TRecords -------------------------------------------------------------------------------
  void Open() override;
  // The files-clear event, then the rows let go.
  void Clear() override;
  // The record list's append; the appended row's parent is then this list's parent.
  using TRecords::Append;
  RefPtr<TRecord> Append(TRecord* record, bool makeCopy, bool lockEvents, bool attach) override;
  RefPtr<TRecords> CreateRecords() override;
  RefPtr<TRecord> CreateRecord() override;
  // Only from another TDocumentFiles ("<class> cannot be assigned to TDocumentFiles"
  // otherwise); the rows as every list assigns them.
  void Assign(TRecords* source) override;
  std::string ObjectType() const override { return "FILE"; }
  std::string KeyField() const override { return "ID"; }
  // FilesCacheDirOf(owner, parent); the temporary folder for the top of a past version's
  // list (of a document version or of a file's versions).
  std::string CacheDir() override;

  // --- Rows ---------------------------------------------------------------------------------
  TDocumentFile* File(int32_t index) const { return TRecords::Get<TDocumentFile>(index); }
  // An enumerator before the first row; begin and end walk the rows in range-for.
  TDocumentFilesEnumerator GetEnumerator() const noexcept { return TDocumentFilesEnumerator(this); }
  TDocumentFilesEnumerator begin() const noexcept { return TDocumentFilesEnumerator(this, 0); }
  TDocumentFilesEnumerator end() const noexcept { return TDocumentFilesEnumerator(this, TRecords::Count()); }
  // The first row (in list order, a folder's rows before the next row when recursive) whose
  // NAME is exactly the name; null when none.
  TDocumentFile* GetByName(const std::string& name, bool recursive) const;
  TDataRecord* Owner() const noexcept { return fOwner; }
  // The owner went while the list lived on: the list and its rows forget it
  // (client/records/contracts/record_part.h).
  void RecordGone() noexcept override;
  bool RecordIsGone() const noexcept { return fRecordGone; }
  TDocumentFile* Parent() const noexcept { return fParent; }
  bool IsLoading() const noexcept { return fLoading > 0; }
  // Arranges the rows of the list into the folder tree (see the top of this file).
  void BuildFolderStructure();
  void SetLoading(bool value) noexcept { fLoading += value ? 1 : -1; }

  // --- Finding (document_files_edit.cpp) ------------------------------------------------------
  // The first row, in list order (a folder's rows before the next row when recursive), for
  // which the predicate holds; null when none.
  TDocumentFile* Find(const std::function<bool(TDocumentFile&)>& predicate, bool recursive) const;
  TDocumentFile* Find(const std::string& name, bool recursive, bool caseSensitive) const;
  TDocumentFile* GetByID(const std::string& id, bool recursive) const;
  TDocumentFile* GetByShortName(const std::string& shortName, bool recursive) const;
  // Every row of the tree: the list's own rows, then the rows below each folder row.
  std::vector<RefPtr<TDocumentFile>> AllFiles() const;
  // Any row is changed (as the row answers: its local copy counts); deleted rows do not.
  bool HasChanges() const;
  bool HasDeletedFiles() const { return DeletedCount() > 0; }
  bool IsChanged() const override;
  bool IsModified() const;
  bool IsChangedLocally() const override;
  bool IsModifiedLocally() const;
  bool IsDocumentNew() const;
  bool IsDocumentCheckedOutByMe() const;

  // --- Editing (document_files_edit.cpp) ------------------------------------------------------
  using TRecords::Add;
  // A new row named so (below the folder of a folder's list) whose content is a copy of the
  // file or folder at the source path ("" for none). Raises EClientError for a list of past
  // versions and unless the document is new or checked out by the logged user.
  TDocumentFile* Add(const std::string& name, const std::string& sourcePath);
  // A copy of a row of another document (fetched first), its rows below included.
  TDocumentFile* Add(TDocumentFile* file);
  // A link to a row of another document, its rows below included.
  TDocumentFile* AddLink(TDocumentFile* file);
  TDocumentFile* InternalAdd(const std::string& name, const std::string& sourcePath, bool folder);
  // The name itself (number 0) or "name (n).ext", the first that no row of the tree has.
  std::string GetUniqueFileName(const std::string& name, int32_t number) const;
  TDocumentFile* GetByNameOrAdd(const std::string& name);
  // Moves a row of another list here, with its local copy.
  void Move(TDocumentFile* file);

  // --- Upload plan (document_files_plan.cpp) ------------------------------------------------
  RefPtr<IFileTransfer> BeginFilesUpdate() override;
  void BeginFilesUpdate(TDocumentFileTransfer& plan);
  void EndFilesUpdate(IFileTransfer* plan) override;
  void SettleCheckedInFiles() override;
  void MarkFileChanged(const std::string& name) override;

  // --- Versions (file_versions.cpp) -----------------------------------------------------------
  // On a document's current list: takes over the rows of the version list (a document
  // version's files): a row the version lacks is deleted, a row of the version takes its
  // current counterpart (the row with its ID) or is made again, folders alike one level down;
  // a data class reloads its definition. The caller checks the document out and in around it.
  void RevertToThisVersion(TDocumentFiles& version);

  // --- Export and import (document_files_export.cpp) ------------------------------------------
  // Writes "files.json" and the folder "files" with the content of every row that is no link.
  void ExportData(const std::string& folder);
  // Replaces the rows with those of "files.json" in the folder (names confined below its
  // folder "files").
  void ImportData(const std::string& folder);

  // --- IDocumentFiles -------------------------------------------------------------------------
  int32_t Count() override { return TRecords::Count(); }
  RefPtr<IDocumentFile> Get(int32_t index) override { return RefPtr<IDocumentFile>(File(index)); }

protected:
  void BeforeAdd() override;
  void AfterAdd(TRecord* record) override;

private:
  // The events of the owner and of its list: files-add after an addition made while not
  // loading, files-clear before the rows are cleared and as an import begins, files-open
  // after an open and after an import. None for a file's version list or below one.
  template <class F>
  void FireFilesEvent(F&& fire);
  void FireFilesAdd(TDocumentFile* row);
  void FireFilesClear();
  void FireFilesOpen();
  // The child list of the folder at the path, making the folder rows missing on the way.
  TDocumentFiles* EnsureFolder(const std::string& folderPath, std::map<std::string, TDocumentFile*>& byName);
  // A new folder row at the end of the list, not counted as a change.
  TDocumentFile* AddFolderRow(const std::string& name);
  // Moves a row of another list to the end of this one.
  void Adopt(TDocumentFile* row);
  TSessionLoginState& FileSession() const;

  TDataRecord* fOwner;     // not counted; null once RecordGone
  TDocumentFile* fParent;  // not counted; null once RecordGone
  bool fRecordGone = false;
  int32_t fLoading = 0;
};

}  // namespace velmoran
