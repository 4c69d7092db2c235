// TDocumentFiles: finding rows, the change tests, and adding, copying, linking and moving
// rows.
#include <filesystem>
#include <system_error>

#include "client/documents/document_files.h"
#include "client/documents/document_file.h"
#include "client/documents/file_versions.h"
#include "client/documents/local_copy.h"
#include "client/records/classes/data_class.h"
#include "client/records/events/data_record_event_dispatcher.h"
#include "common/base/base_error.h"
#include "common/base/format.h"
#include "common/services/cache_folders.h"
#include "common/services/file_helper.h"
#include "common/services/guid.h"
#include "common/base/string_helpers.h"
#include "platform/ascii_text.h"
#include "platform/confined_path.h"
#include "platform/exception.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

// Returns the extension with its dot, looking only at the last path segment. For "v1.2/readme" the
// last dot is at 2 but the segment starts at 5, so the result is empty.
std::string ExtensionOfName(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot < start ? std::string() : name.substr(dot);
}

}  // namespace

// ---- Finding ------------------------------------------------------------------------------------

TDocumentFile* TDocumentFiles::Find(const std::function<bool(TDocumentFile&)>& predicate, bool recursive) const {
  // Depth-first search: a row is tested before the rows below it, and the first match ends the
  // search. The result is a plain pointer that holds no reference to the row.
  for (int32_t i = 0; i < TRecords::Count(); ++i) {
    TDocumentFile* row = Get(i);
    if (!row) continue;
    if (predicate(*row)) return row;
    if (recursive && row->HasFiles())
      if (TDocumentFile* found = row->Files()->Find(predicate, true)) return found;
  }
  return nullptr;
}

TDocumentFile* TDocumentFiles::Find(const std::string& name, bool recursive, bool caseSensitive) const {
  return Find(
      [&](TDocumentFile& row) {
        return caseSensitive ? row.GetName() == name : AnsiSameText(row.GetName(), name);
      },
      recursive);
}

// The comparison is exact, so case matters; AfterAdd gives new rows lower-case IDs.
TDocumentFile* TDocumentFiles::GetByID(const std::string& id, bool recursive) const {
  return Find([&](TDocumentFile& row) { return row.GetID() == id; }, recursive);
}

TDocumentFile* TDocumentFiles::GetByShortName(const std::string& shortName, bool recursive) const {
  return Find([&](TDocumentFile& row) { return row.GetShortName() == shortName; }, recursive);
}

// Rows of this level come first, then those below each folder in turn, which is not the order Find
// visits them in. The result holds references, so the rows stay alive even if the lists change
// while a caller walks it.
std::vector<RefPtr<TDocumentFile>> TDocumentFiles::AllFiles() const {
  std::vector<RefPtr<TDocumentFile>> all = ToArray<TDocumentFile>();
  for (int32_t i = 0; i < TRecords::Count(); ++i) {
    TDocumentFile* row = Get(i);
    if (row && row->GetIsFolder() && row->HasFiles())
      for (RefPtr<TDocumentFile>& below : row->Files()->AllFiles()) all.push_back(std::move(below));
  }
  return all;
}

// Unlike IsChanged, this leaves deleted rows out. The search stays on this level, so a change
// deeper down counts only if the folder's own row reports it.
bool TDocumentFiles::HasChanges() const {
  return Find([](TDocumentFile& row) { return row.IsChanged(); }, false) != nullptr;
}

bool TDocumentFiles::IsChanged() const {
  return HasDeletedFiles() || Find([](TDocumentFile& row) { return row.IsChanged(); }, false) != nullptr;
}

bool TDocumentFiles::IsModified() const {
  return HasDeletedFiles() || Find([](TDocumentFile& row) { return row.IsModified(); }, false) != nullptr;
}

bool TDocumentFiles::IsChangedLocally() const {
  return Find([](TDocumentFile& row) { return row.IsChangedLocally(); }, false) != nullptr;
}

bool TDocumentFiles::IsModifiedLocally() const {
  return Find([](TDocumentFile& row) { return row.IsModifiedLocally(); }, false) != nullptr;
}

// A list without an owner is neither new nor checked out, so both this test and the next one
// answer false for it.
bool TDocumentFiles::IsDocumentNew() const { return fOwner && fOwner->IsNew(); }

bool TDocumentFiles::IsDocumentCheckedOutByMe() const {
  return fOwner && fOwner->IsCheckedOut() && !fOwner->IsCheckedOutByAnother();
}

// ---- Events -------------------------------------------------------------------------------------

// The file events go to the owner's dispatcher, then to its list's. A list of a file's
// versions (or below one of its folders) belongs to that file, not to the document it names
// as its owner: it fires none.
template <class F>
void TDocumentFiles::FireFilesEvent(F&& fire) {
  if (!fOwner || IsFileVersionList(*this)) return;
  if (TRecordEventDispatcher* own = fOwner->EventDispatcher()) fire(*own);
  if (IRecordList* list = fOwner->Records())
    if (TRecordEventDispatcher* d = list->ListEventDispatcher()) fire(*d);
}

void TDocumentFiles::FireFilesAdd(TDocumentFile* row) {
  FireFilesEvent([&](TRecordEventDispatcher& d) { TDataRecordEventDispatcher::DoOnFilesAdd(d, fOwner, this, row); });
}

void TDocumentFiles::FireFilesClear() {
  FireFilesEvent([&](TRecordEventDispatcher& d) { TDataRecordEventDispatcher::DoOnFilesClear(d, fOwner, this); });
}

void TDocumentFiles::FireFilesOpen() {
  FireFilesEvent([&](TRecordEventDispatcher& d) { TDataRecordEventDispatcher::DoOnFilesOpen(d, fOwner, this); });
}

// ---- Adding -------------------------------------------------------------------------------------

void TDocumentFiles::BeforeAdd() {
  // Past versions take no rows: the addition stops with the silent abort.
  if (!IsLoading() && IsVersionList(*this)) throw EAbort("");
  TRecords::BeforeAdd();
  // While rows are being loaded the owner is left alone; otherwise merely reading the list would
  // put the document into edit and mark it modified.
  if (IsLoading() || !fOwner) return;
  if (!fOwner->IsEditing()) fOwner->Edit();
  fOwner->SetModified(true);
}

void TDocumentFiles::AfterAdd(TRecord* record) {
  TRecords::AfterAdd(record);
  // These are starting values for every added row. AddLink later replaces the ID and FLAG with
  // those of the file it links to.
  record->SetValueByName("ID", Variant(AsciiLowerCase(NewGuid())));
  record->SetValueByName("FLAG", Variant(int32_t{0}));
  record->SetValueByName("BUILD", Variant(int32_t{0}));
}

TDocumentFile* TDocumentFiles::InternalAdd(const std::string& name, const std::string& sourcePath, bool folder) {
  // The same condition as in BeforeAdd, but tested first so that callers of this method get a
  // message instead of the silent abort.
  if (!IsLoading() && IsVersionList(*this))
    throw EClientError(ClassName(), "InternalAdd", -1, esError, "Cannot add file. File version object is read-only!");
  if (!fOwner)
    throw EClientError(ClassName(), "InternalAdd", -1, esError, "Cannot add file. The file list belongs to no document!");
  if (!IsLoading()) {
    // A new document takes files without a checkout; any other must be checked out by the current
    // user. Loading skips this test and the right check, but not the owner and name checks.
    if (!IsDocumentNew() && !IsDocumentCheckedOutByMe())
      throw EClientError(ClassName(), "InternalAdd", -1, esError,
                         "Checkout the document before adding or modifying its files!");
    fOwner->CheckRight("fc", true);
  }
  // The name from the caller must name a place below the cache folder before a row is made.
  std::string root = fOwner->FilesCacheDir();
  // Here the path only receives the result of the name check; the one used for copying is asked
  // from the row further down.
  std::string path;
  if (!TryConfinedPath(root, AdjustForFileSystem(name), path))
    throw EClientError(ClassName(), "InternalAdd", -1, esError, "Cannot add file. Invalid file name: %s",
                       {Variant(name)});
  RefPtr<TRecord> record = TRecords::Add();
  auto* row = static_cast<TDocumentFile*>(record.get());
  row->SetValueByName("NAME", Variant(name));
  row->SetValueByName("VER", Variant(fOwner->VersionID()));
  row->SetIsFolder(folder);
  // Asked for only after NAME, VER and the folder flag are set, so that the path belongs to the
  // finished row.
  path = row->Path();
  ForceLocalFolder(TDocumentFile::PathFolder(path));
  // With an error code the file tests return false instead of throwing. A source that does not
  // exist therefore still adds a row, but with no content copied and no size set.
  std::error_code error;
  bool copied = false;
  // Paths compare with their case (see TDocumentFile::PathChange): two spellings are two files.
  if (!sourcePath.empty() && fs::is_regular_file(sourcePath, error)) {
    row->InternalSetValueByIndex(row->IndexOfField("FSIZE"), Variant(GetFileSize(sourcePath)), true);
    // The source may already lie at the row's own path; then only the size is recorded, as copying
    // a file onto itself would be pointless or fail.
    if (sourcePath != path) TDocumentFile::PathCopy(sourcePath, path);
    copied = true;
  } else if (!sourcePath.empty() && fs::is_directory(sourcePath, error)) {
    row->InternalSetValueByIndex(row->IndexOfField("FSIZE"), Variant(int64_t{0}), true);
    if (sourcePath != path) TDocumentFile::PathCopy(sourcePath, path);
    copied = true;
  }
  if (copied) {
    // The copy may have taken over a read-only state and an old time from its source. It is made
    // writable first and then stamped with the current time, which marks it as fresh content.
    SetLocalCopyReadOnly(path, false);
    SetLastWriteTimeUTC(path, NowUTC());
  }
  // Fired last, so that handlers see a row with its name, size and local copy in place.
  if (!IsLoading()) FireFilesAdd(row);
  return row;
}

// Inside a folder the name below the folder is checked too: a child's NAME is "folder/x", so
// the bare name alone never matches and two rows would share one NAME and one local copy.
std::string TDocumentFiles::GetUniqueFileName(const std::string& name, int32_t number) const {
  // Counts up until a name is free. Starting at 0 tries the bare name first: "report.txt" is split
  // into "report" and ".txt", and if taken becomes "report (1).txt", then "report (2).txt". The
  // first comparison is case-sensitive.
  for (int32_t n = number;; ++n) {
    const std::string ext = ExtensionOfName(name);
    const std::string proposed =
        n == 0 ? name : Format("%s (%d)%s", {Variant(name.substr(0, name.size() - ext.size())), Variant(n), Variant(ext)});
    const std::string full = fParent ? TDocumentFile::PathCombine(fParent->GetNameWithoutExtension(), proposed) : proposed;
    if (!Find(full, true, true) && (!fParent || !GetByName(proposed, true))) return proposed;
  }
}

TDocumentFile* TDocumentFiles::Add(const std::string& name, const std::string& sourcePath) {
  const std::string unique = GetUniqueFileName(name, 0);
  // Inside a folder the stored name gets the folder's name in front, the same form
  // GetUniqueFileName has just tested.
  return InternalAdd(fParent ? TDocumentFile::PathCombine(fParent->GetNameWithoutExtension(), unique) : unique, sourcePath,
                     false);
}

TDocumentFile* TDocumentFiles::GetByNameOrAdd(const std::string& name) {
  if (TDocumentFile* row = GetByName(name, true)) return row;
  // The empty source path means that a row added here starts without content.
  return Add(name, std::string());
}

void TDocumentFiles::MarkFileChanged(const std::string& name) {
  if (TDocumentFile* row = GetByNameOrAdd(name)) row->SetChanged(true);
}

TDocumentFile* TDocumentFiles::Add(TDocumentFile* file) {
  if (!file) return nullptr;
  // Fetches the content first, because the new row is filled by copying from the file's local
  // path.
  file->Retrieve(false, std::string());
  TDocumentFile* row = Add(GetUniqueFileName(file->GetShortName(), 0), file->Path());
  // The Add called above passes false for the folder flag, so the flag is carried over here,
  // before the rows below are added.
  row->SetIsFolder(file->GetIsFolder());
  if (file->HasFiles()) {
    TDocumentFiles* below = file->Files();
    // Each child goes through the same method on the new row's own list, so it gets a new ID and a
    // name under the new folder.
    for (int32_t i = 0; i < below->Count(); ++i) row->Files()->Add(below->Get(i));
  }
  return row;
}

TDocumentFile* TDocumentFiles::AddLink(TDocumentFile* file) {
  if (!file) return nullptr;
  TDocumentFile* row = Add(file->GetShortName(), std::string());
  // Replaces the fresh ID and unique name from Add with those of the source, so the link shares
  // the identity and archive reference of the file. No content is copied.
  for (const char* field : {"ID", "NAME", "ARCHID", "FLAG", "FSIZE", "FHASH", "SHASH", "SDAT", "LWT", "LINKC", "LINKD"})
    row->SetValueByName(field, file->GetValueByName(field));
  // A file that is itself a link keeps its copied LINKC and LINKD, so a link to a link points at
  // the original document. Only a real file is given its owner's class and ID.
  if (row->LinkID().empty()) {
    TDataRecord* document = file->Owner();
    if (document && document->DataClass()) row->SetValueByName("LINKC", Variant(document->DataClass()->GetName()));
    if (document) row->SetValueByName("LINKD", Variant(document->ID()));
  }
  if (file->HasFiles()) {
    TDocumentFiles* below = file->Files();
    for (int32_t i = 0; i < below->Count(); ++i) row->Files()->AddLink(below->Get(i));
  }
  return row;
}

void TDocumentFiles::Move(TDocumentFile* file) {
  if (!file || file->Records() == static_cast<IRecordList*>(this)) return;
  // Removing the file from its old list may drop the last reference to it, so one is held until
  // the move is done.
  const RefPtr<TRecord> keep(file);
  if (!file->IsEditing()) file->Edit();
  // The old path and the unique name are both taken before the row changes lists: afterwards the
  // path could differ, and the file would collide with its own name.
  const std::string oldPath = file->Path();
  const std::string unique = GetUniqueFileName(file->GetShortName(), 0);
  if (IRecordList* from = file->Records()) from->Remove(file);
  Append(file, false, true, true);
  file->SetValueByName(
      "NAME", Variant(fParent ? TDocumentFile::PathCombine(fParent->GetNameWithoutExtension(), unique) : unique));
  // The local copy follows once NAME is set, since the new path depends on it. The children's
  // names are rebuilt last, from the folder's new name.
  file->PathChange(oldPath, file->Path());
  file->BuildChildrenNames();
}

}  // namespace velmoran
