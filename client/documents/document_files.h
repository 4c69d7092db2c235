// TDocumentFiles: a list of document file rows (client/documents/document_file.h) - the
// top-level files of a document record, or the children of one folder row.
//
// Open reads the rows of the owner's version from the server ("/document/files" with the
// owner's transaction, data class, storage and VER) once, unless the owner is new or the
// list holds a folder's children, and arranges the flat answer into the folder tree: each
// row whose NAME has a folder part moves into the child list of the row named like that
// folder; a folder that no row stands for is made as a folder row named by its path
// (unmodified, so that it is fetched like the others). Then the files-open event goes to
// the owner's dispatcher and to its list's.
//
// Ownership: the owner and the parent are not counted; the list holds its rows. One
// thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "client/documents/document_file.h"
#include "client/records/contracts/document_files_interface.h"
#include "common/model/records.h"

namespace velmoran {

class TSession;

class TDocumentFiles : public TRecords, public virtual IDocumentFiles {
public:
  TDocumentFiles(TSession* session, TDataRecord* owner, TDocumentFile* parent);

  // --- TRecords -------------------------------------------------------------------------------
  void Open() override;
  RefPtr<TRecords> CreateRecords() override;
  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "FILE"; }
  std::string KeyField() const override { return "ID"; }
  // FilesCacheDirOf(owner, parent).
  std::string CacheDir() override;

  // --- Rows ---------------------------------------------------------------------------------
  TDocumentFile* File(int32_t index) const { return TRecords::Get<TDocumentFile>(index); }
  // The first row (in list order, a folder's rows before the next row when recursive) whose
  // NAME is exactly the name; null when none.
  TDocumentFile* GetByName(const std::string& name, bool recursive) const;
  TDataRecord* Owner() const noexcept { return fOwner; }
  TDocumentFile* Parent() const noexcept { return fParent; }
  bool IsLoading() const noexcept { return fLoading > 0; }
  // Arranges the rows of the list into the folder tree (see the top of this file).
  void BuildFolderStructure();

  // --- IDocumentFiles -------------------------------------------------------------------------
  int32_t Count() override { return TRecords::Count(); }
  RefPtr<IDocumentFile> Get(int32_t index) override { return RefPtr<IDocumentFile>(File(index)); }

private:
  // The child list of the folder at the path, making the folder rows missing on the way.
  TDocumentFiles* EnsureFolder(const std::string& folderPath, std::map<std::string, TDocumentFile*>& byName);
  // A new folder row at the end of the list, not counted as a change.
  TDocumentFile* AddFolderRow(const std::string& name);
  // Moves a row of another list to the end of this one.
  void Adopt(TDocumentFile* row);
  TSession& FileSession() const;

  TDataRecord* fOwner;     // not counted
  TDocumentFile* fParent;  // not counted
  int32_t fLoading = 0;
};

}  // namespace velmoran
