#include "client/documents/file_versions.h"
#include "client/records/contracts/client_messages.h"

#include <vector>

#include "client/documents/document_file.h"
#include "client/documents/document_file_fields.h"
#include "client/documents/local_copy.h"
#include "client/records/classes/data_class.h"
#include "client/records/versions/record_versions.h"
#include "client/session/roles/login_state.h"
#include "common/base/base_error.h"
#include "common/base/date_time.h"
#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

constexpr const char* kNotAVersion = "revertToVersion() can be called only on a Version object.";
constexpr const char* kFinalized = "Cannot revert version on a finalized document.";
constexpr const char* kLastVersion = "Cannot revert to the last version.";
constexpr const char* kNoCurrentFiles = "The document %s has no files to revert to a version (the right 'fa' is missing).";

// The fields a version gives its current row; a field the file fields lack is passed over.
constexpr const char* kVersionFields[] = {"NAME", "FSIZE", "ARCHID", "FLAG", "FHASH", "SHASH",
                                          "SDAT", "LWT",   "LINKC",  "LINKD"};
constexpr const char* kDefinitionFiles[] = {"class.xml", "script.js", "layout.js"};

// The row with the ID (without regard to case) in the list, or with recursive anywhere
// below it; null when none. Without case: rows made here have lower-case IDs where the
// server's may be upper case, and a miss would delete the current row and make it anew.
TDocumentFile* RowByID(TDocumentFiles& list, const std::string& id, bool recursive) {
  for (TDocumentFile* row : list) {
    if (!row) continue;
    if (AsciiSameText(row->GetID(), id)) return row;
    if (recursive && row->HasFiles())
      if (TDocumentFile* found = RowByID(*row->Files(), id, true)) return found;
  }
  return nullptr;
}

TDocumentFile* RowByShortName(TDocumentFiles& list, const std::string& shortName) {
  for (TDocumentFile* row : list)
    if (row && row->GetShortName() == shortName) return row;
  return nullptr;
}

void CopyVersionFields(TDocumentFile& into, const TDocumentFile& from, bool withID) {
  if (withID) into.SetValueByName("ID", from.GetValueByName("ID"));
  for (const char* field : kVersionFields)
    if (into.IndexOfField(field) >= 0 && from.IndexOfField(field) >= 0)
      into.SetValueByName(field, from.GetValueByName(field));
}

// A new row at the end of the list, without content, through the list's own addition (so
// its checks apply: the check-out, the right "fc", the name, the files-add event).
TDocumentFile* AddRow(TDocumentFiles& list, const std::string& name, bool folder) {
  return list.InternalAdd(name, std::string(), folder);
}

void DeleteCopy(const std::string& path) {
  if (!LocalCopyExists(path)) return;
  SetLocalCopyReadOnly(path, false);
  DeleteLocalCopy(path);
}

// Step 2 of a restore: the current row C takes the version row V's content. A file copy
// whose time differs from V's LWT is replaced by V's content.
void RestoreInto(TDocumentFile& current, TDocumentFile& version) {
  const std::string path = current.Path();
  bool stale = false;
  int64_t milliseconds = 0;
  if (!current.GetIsFolder() && LocalCopyTime(path, milliseconds))
    stale = milliseconds != DateTimeToJSTime(version.LastWriteTime());
  if (stale) DeleteCopy(path);
  CopyVersionFields(current, version, false);
  if (stale) current.Retrieve(false, "");
}

// A restored row that did not exist: made in the list with V's fields; nothing stays at its
// path, so that the next fetch brings V's content.
TDocumentFile* RecreateIn(TDocumentFiles& list, TDocumentFile& version) {
  TDocumentFile* row = AddRow(list, version.GetName(), version.GetIsFolder());
  CopyVersionFields(*row, version, true);
  DeleteCopy(row->Path());
  return row;
}

bool IsDefinitionFile(const std::string& name) {
  for (const char* file : kDefinitionFiles)
    if (name == file) return true;
  return false;
}

void ReloadClassDefinition(TDataRecord* document) {
  if (auto* dataClass = dynamic_cast<TDataClass*>(document)) {
    dataClass->ReloadDefinition();
    dataClass->SetModified(true);
  }
}

}  // namespace

void ReadVersionFolder(TDocumentFile& folder, TDocumentFiles& children) {
  // Folders further down come with their rows already, out of the same file set.
  auto* versions = dynamic_cast<TFileVersions*>(folder.Records());
  if (!versions) return;
  TDataRecord* document = folder.Owner();
  auto* session = dynamic_cast<TSessionLoginState*>(folder.Session());
  if (!document || !session) return;
  RefPtr<TFileVersions> set(New<TFileVersions>(session, versions->VersionedFile()));
  set->SetReadOnly(true);
  RefPtr<IData> rows = session->op()->FilesRead(document->GetTransaction().get(), document->DataClass(),
                                                document->Storage(), folder.GetVersionID());
  set->TDocumentFiles::Load(rows.get());
  set->BuildFolderStructure();
  // The folder's rows move from its last to its first, so they stand in reverse order.
  if (TDocumentFile* found = set->GetByName(folder.GetName(), true); found && found->HasFiles()) {
    TDocumentFiles* from = found->Files();
    while (from->Count() > 0) {
      RefPtr<TDocumentFile> child(from->Get(from->Count() - 1));
      from->Remove(child.get());
      children.Append(child.get(), false, true, true);
      child->SetReadOnly(true);
      if (auto* versioned = dynamic_cast<TFileVersionRow*>(child.get()))
        versioned->SetVersion(folder.VersionMajor(), folder.VersionMinor());
    }
  }
}

namespace {

// The document layer's stand-in for what a saved upload does to the rows: after the
// document's save they count as stored.
void MarkFilesSaved(TDocumentFiles* files) {
  if (!files) return;
  files->ClearDeleted();
  for (int32_t k = 0; k < files->Count(); ++k) {
    TDocumentFile* row = files->Get(k);
    if (!row) continue;
    if (row->IsChanged()) row->SetModified(false);
    if (row->HasFiles()) MarkFilesSaved(row->Files());
  }
}

// Saves the document after a revert changed its files.
void SaveReverted(TDataRecord& document) {
  if (!document.IsNew()) document.SetModified(true);
  document.Save();
  MarkFilesSaved(dynamic_cast<TDocumentFiles*>(document.Files().get()));
}

}  // namespace

// ---- A file's version list --------------------------------------------------------------------

TFileVersions::TFileVersions(TSessionLoginState* session, TDocumentFile* file)
    : TDocumentFiles(session, InitFileVersionFields(), file ? file->Owner() : nullptr, nullptr), fFile(file) {}

void TFileVersions::Open() {
  if (IsOpened()) return;
  TDataRecord* document = Owner();
  auto* session = dynamic_cast<TSessionLoginState*>(Session());
  SetReadOnly(true);
  if (fFile && document && session) {
    RefPtr<IData> rows = session->op()->FileVersionsRead(document->GetTransaction().get(), document->DataClass(),
                                                         document->Storage(), fFile->GetID());
    Load(rows.get());
  }
  TRecords::Open();
}

void TFileVersions::Load(IData* data) {
  const int32_t first = Count();
  TDocumentFiles::Load(data);
  if (!data) return;
  const TStrings* columns = data->GetFields();
  const bool hasMajor = columns && columns->IndexOf("MAJOR") >= 0;
  const bool hasMinor = columns && columns->IndexOf("MINOR") >= 0;
  for (int32_t r = 0; r < data->GetRecordsCount() && first + r < Count(); ++r)
    if (auto* row = dynamic_cast<TFileVersionRow*>(Get(first + r)))
      row->SetVersion(hasMajor ? V2Int(data->GetValueByName(r, "MAJOR"), 1) : 1,
                      hasMinor ? V2Int(data->GetValueByName(r, "MINOR"), 0) : 0);
}

void TFileVersions::BeforeAdd() { throw EAbort(""); }

RefPtr<TRecords> TFileVersions::CreateRecords() {
  return RefPtr<TRecords>(New<TFileVersions>(dynamic_cast<TSessionLoginState*>(Session()), fFile));
}

RefPtr<TRecord> TFileVersions::CreateRecord() {
  return RefPtr<TRecord>(New<TFileVersionRow>(dynamic_cast<TSessionLoginState*>(Session()), this, Owner(), nullptr));
}

// ---- Its rows ---------------------------------------------------------------------------------

TFileVersionRow::TFileVersionRow(TSessionLoginState* session, TDocumentFiles* records, TDataRecord* owner,
                                 TDocumentFile* parent)
    : TDocumentFile(session, TDocumentFiles::InitFileVersionFields(), records, owner, parent) {}

RefPtr<TRecord> TFileVersionRow::CreateRecord() {
  return RefPtr<TRecord>(New<TFileVersionRow>(dynamic_cast<TSessionLoginState*>(Session()),
                                              dynamic_cast<TDocumentFiles*>(Records()), Owner(), Parent()));
}

void TFileVersionRow::SetVersion(int32_t major, int32_t minor) {
  InternalSetValueByIndex(IndexOfField("MAJOR"), Variant(major), false);
  InternalSetValueByIndex(IndexOfField("MINOR"), Variant(minor), false);
}

// ---- Which rows are versions ------------------------------------------------------------------

bool IsFileVersionRow(const TDocumentFile& row) {
  // A row of a file's versions stays one when its list has let it go.
  if (dynamic_cast<const TFileVersionRow*>(&row)) return true;
  for (const TDocumentFile* r = &row; r; r = r->Parent())
    if (dynamic_cast<TFileVersions*>(r->Records())) return true;
  return false;
}

bool IsVersionRow(const TDocumentFile& row) {
  return dynamic_cast<TDataRecordVersion*>(row.Owner()) != nullptr || IsFileVersionRow(row);
}

bool IsFileVersionList(const TDocumentFiles& list) {
  return dynamic_cast<const TFileVersions*>(&list) != nullptr || (list.Parent() && IsFileVersionRow(*list.Parent()));
}

bool IsVersionList(const TDocumentFiles& list) {
  return dynamic_cast<const TFileVersions*>(&list) != nullptr || dynamic_cast<TDataRecordVersion*>(list.Owner()) ||
         (list.Parent() && IsVersionRow(*list.Parent()));
}

TDataRecord* VersionRowDocument(const TDocumentFile& row) {
  if (auto* version = dynamic_cast<TDataRecordVersion*>(row.Owner())) return version->Document();
  for (const TDocumentFile* r = &row; r; r = r->Parent())
    if (dynamic_cast<TFileVersions*>(r->Records())) return r->Owner();
  return nullptr;
}

bool IsLatestVersion(const TDocumentFile& row) { return dynamic_cast<TDataRecordVersion*>(row.Owner()) == nullptr; }

// ---- Reverting one row ------------------------------------------------------------------------

TDocumentFiles* TDocumentFile::Versions() {
  if (fVersions) return fVersions.get();
  if (IsVersionRow(*this) || !fOwner || !fOwner->CheckRightSilent("fa", false)) return nullptr;
  RefPtr<TFileVersions> versions(New<TFileVersions>(&FileSession(), this));
  versions->Open();
  fVersions = RefPtr<TDocumentFiles>(versions.get());
  return fVersions.get();
}

void TDocumentFile::DropVersions() { fVersions = nullptr; }

void TDocumentFile::RevertToThisVersion() {
  // The check-out and check-in read the document's versions again, which lets go of a
  // document version and its rows.
  const RefPtr<TDocumentFile> self(this);
  const RefPtr<TDataRecord> owner(fOwner);
  TDataRecord* document = VersionRowDocument(*this);
  if (!document) throw EClientError(ClassName(), "RevertToVersion", -1, esError, kNotAVersion);
  if (document->IsFinalized()) throw EClientError(ClassName(), "RevertToVersion", -1, esWarning, kFinalized);
  if (document->IsCheckedOutNOTByMe())
    throw EClientError(ClassName(), "RevertToVersion", -1, esWarning, SCannotRevertCheckedOut);
  if (auto* version = dynamic_cast<TDataRecordVersion*>(fOwner);
      version && AsciiSameText(version->VersionID(), document->VersionID()))
    throw EClientError(ClassName(), "RevertToVersion", -1, esError, kLastVersion);
  RevertInOwnCheckOut(*document, [&] {
    InternalRevertToThisVersion();
    // A revert that changed nothing sends no edit.
    if (document->IsModified()) SaveReverted(*document);
  });
}

void TDocumentFile::InternalRevertToThisVersion() {
  TDataRecord* document = VersionRowDocument(*this);
  if (!document) return;
  auto* current = dynamic_cast<TDocumentFiles*>(document->Files().get());
  if (!current)
    throw EClientError(ClassName(), "RevertToVersion", -1, esError, kNoCurrentFiles, {Variant(document->ID())});
  TDocumentFile* restored = RowByID(*current, GetID(), true);
  if (restored) {
    RestoreInto(*restored, *this);
  } else {
    // The folders of the name, from the top, made where they are missing.
    TDocumentFiles* list = current;
    for (const std::string& part : PathSplit(PathFolder(GetName()))) {
      TDocumentFile* folder = RowByShortName(*list, part);
      // Named as an addition names it: below the folder's name without its extension.
      if (!folder)
        folder =
            AddRow(*list, list->Parent() ? PathCombine(list->Parent()->GetNameWithoutExtension(), part) : part, true);
      list = folder->Files();
    }
    restored = RecreateIn(*list, *this);
  }
  if (IsDefinitionFile(GetName())) ReloadClassDefinition(document);
  if (!GetIsFolder()) return;
  TDocumentFiles* children = Files();
  children->Open();
  TDocumentFiles* currentChildren = restored->Files();
  for (int32_t k = currentChildren->Count() - 1; k >= 0; --k)
    if (TDocumentFile* row = currentChildren->Get(k); row && !RowByID(*children, row->GetID(), false)) row->Delete();
  for (int32_t k = 0; k < children->Count(); ++k)
    if (TDocumentFile* child = children->Get(k)) child->InternalRevertToThisVersion();
}

// ---- Reverting a whole document version -------------------------------------------------------

void TDocumentFiles::RevertToThisVersion(TDocumentFiles& version) {
  for (int32_t k = Count() - 1; k >= 0; --k)
    if (TDocumentFile* row = Get(k); row && !RowByID(version, row->GetID(), false)) row->Delete();
  for (int32_t k = 0; k < version.Count(); ++k) {
    TDocumentFile* from = version.Get(k);
    if (!from) continue;
    if (TDocumentFile* row = RowByID(*this, from->GetID(), false))
      RestoreInto(*row, *from);
    else
      RecreateIn(*this, *from);
  }
  for (int32_t k = 0; k < version.Count(); ++k) {
    TDocumentFile* from = version.Get(k);
    if (!from || !from->GetIsFolder()) continue;
    if (TDocumentFile* row = RowByID(*this, from->GetID(), false)) {
      from->Files()->Open();
      row->Files()->Open();
      row->Files()->RevertToThisVersion(*from->Files());
    }
  }
  if (!Parent()) ReloadClassDefinition(Owner());
}

TVersionRevertHandler FileVersionsRevert() {
  return [](TDataRecord& document, IDocumentFiles* current, IDocumentFiles* version) {
    auto* to = dynamic_cast<TDocumentFiles*>(current);
    auto* from = dynamic_cast<TDocumentFiles*>(version);
    if (!to || !from)
      throw EClientError("TDocumentFiles", "RevertToVersion", -1, esError,
                         "The document has no files to revert to a version (the right 'fa' is missing).");
    to->RevertToThisVersion(*from);
    SaveReverted(document);
  };
}

}  // namespace velmoran
