// TDocumentFile: renaming, replacing, deleting, the flags, the modification tests and the
// record hooks that tie the rows to their document.
#include <filesystem>
#include <system_error>

#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "client/documents/file_versions.h"
#include "client/documents/local_copy.h"
#include "client/records/contracts/data_record_list.h"
#include "client/records/events/data_record_event_dispatcher.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/services/cache.h"
#include "common/services/cache_folders.h"
#include "common/services/file_helper.h"
#include "common/services/file_times.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

// The extension of the last part of a path or NAME, with its dot ("" without one).
std::string ExtensionOf(const std::string& name) {
  // Both separators count, because the function is given local paths as well as NAME. A dot before
  // the last part belongs to a folder: in "a.b/readme" the last part starts at 4 and the dot is at
  // 1, so the result is "". A name such as ".profile" is all extension, and "a.tar.gz" yields
  // ".gz".
  const size_t slash = name.find_last_of("/\\");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot < start ? std::string() : name.substr(dot);
}

// Cuts by length, so the folder part stays: "docs/a.tar.gz" becomes "docs/a.tar", and ".profile"
// becomes "".
std::string WithoutExtension(const std::string& name) {
  return name.substr(0, name.size() - ExtensionOf(name).size());
}

// The owning document is checked out by the logged user, or was until a check-in made
// during the current edit: the files the document's save sends are the ones that count.
bool IsDocumentHeldByMe(const TDocumentFile& row) { return row.IsDocumentCheckedOutByMe() || row.WasCheckedOutByMe(); }

// Swallows every exception, since PathChange calls this when the copy already stands at its new
// place and a failure here must not undo that success.
void LeaveToCacheCleaner(const std::string& path) {
  try {
    Cache().AddWatch(path, true, false, 0);
  } catch (...) {
    // nothing more can be done for it
  }
}

}  // namespace

// ---- Fields -------------------------------------------------------------------------------------

std::string TDocumentFile::GetNameWithoutExtension() const { return WithoutExtension(GetName()); }
std::string TDocumentFile::GetShortNameWithoutExtension() const { return WithoutExtension(GetShortName()); }
// Lower case only in the result, NAME keeps its spelling. Whoever compares with GetExt must lower
// the other side too, as SetName and ReplaceFile do.
std::string TDocumentFile::GetExt() const { return AsciiLowerCase(ExtensionOf(GetName())); }
std::string TDocumentFile::LastSignedHash() const { return TextField("SHASH"); }
TDateTime TDocumentFile::SignTime() const { return V2DateTime(GetValueByName("SDAT")); }
int32_t TDocumentFile::VersionBuild() const { return V2Int(GetValueByName("BUILD")); }

bool TDocumentFile::IsDocumentNew() const {
  TDataRecord* owner = DocumentOwner();
  return owner && owner->IsNew();
}
bool TDocumentFile::IsDocumentCheckedOut() const {
  TDataRecord* owner = DocumentOwner();
  return owner && owner->IsCheckedOut();
}
bool TDocumentFile::IsDocumentCheckedOutByMe() const { return IsOwnerCheckedOutByMe(); }
bool TDocumentFile::IsDocumentCheckedOutNOTByMe() const {
  TDataRecord* owner = DocumentOwner();
  return owner && owner->IsCheckedOutNOTByMe();
}
bool TDocumentFile::WasCheckedOutByMe() const {
  TDataRecord* owner = DocumentOwner();
  return owner && owner->WasCheckedOutByMe();
}

// ---- Assigning and copying ----------------------------------------------------------------------

void TDocumentFile::Assign(TRecord* source) {
  // A null source passes this test and is left to TRecord::Assign.
  if (source && !dynamic_cast<TDocumentFile*>(source))
    throw Exception(source->ClassName() + " cannot be assigned to TDocumentFile");
  TRecord::Assign(source);
}

void TDocumentFile::Copy(TRecord* source) {
  auto* file = dynamic_cast<TDocumentFile*>(source);
  if (source && !file) throw Exception("Cannot copy " + source->ClassName() + " to TDocumentFile");
  // The values come first, so Path() below is already built from the copied NAME.
  TRecord::Copy(source);
  if (!file || file == this) return;
  const std::string sourcePath = file->Path();
  // With one shared local copy there is no content to carry over, and ReplaceFile would only mark
  // the row modified.
  if (sourcePath == Path()) return;
  // Must precede ReplaceFile, which raises when the source path does not exist. The source may
  // never have been fetched.
  file->Retrieve(false, std::string());
  ReplaceFile(sourcePath);
}

// ---- Local copy ---------------------------------------------------------------------------------

bool TDocumentFile::PathIsReadOnly() { return IsLocalCopyReadOnly(Path()); }

void TDocumentFile::SetPathIsReadOnly(bool readOnly) { SetLocalCopyReadOnly(Path(), readOnly); }

void TDocumentFile::SetPathLastWriteTime(TDateTime utc) {
  const std::string path = Path();
  if (LocalCopyExists(path)) SetLastWriteTimeUTC(path, utc);
}

void TDocumentFile::PathDelete() { PathDelete(Path()); }

void TDocumentFile::PathDelete(const std::string& path) {
  SetLocalCopyReadOnly(path, false);
  DeleteLocalCopy(path);
}

void TDocumentFile::PathCopy(const std::string& source, const std::string& destination) {
  // Clearing the place first keeps a copied folder from merging with the old one and lets a file
  // take a folder's place or the reverse. Source and destination must therefore differ, or the
  // source would be deleted before it is read; the callers here compare them beforehand. A copy
  // that fails afterwards does not bring the old destination back.
  if (LocalCopyExists(destination)) {
    SetLocalCopyReadOnly(destination, false);
    DeleteLocalCopy(destination);
  }
  std::error_code error;
  if (fs::is_directory(source, error)) {
    ForceLocalFolder(destination);
    // Links below the source are not copied: nothing in the cache may lead out of it.
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::skip_symlinks, error);
  } else {
    fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error);
  }
  if (error) throw EInOutError("Cannot copy \"" + source + "\" to \"" + destination + "\": " + error.message());
}

void TDocumentFile::PathChange(const std::string& oldPath, const std::string& newPath) {
  // A row whose content was never fetched has nothing to move.
  if (oldPath == newPath || !LocalCopyExists(oldPath)) return;
  std::error_code error;
  // Read before the move, while the old path still exists. If the reading fails, error stays set
  // and the last step leaves the new copy's permissions alone.
  const fs::perms perms = fs::symlink_status(oldPath, error).permissions();
  // A rename does not create missing parent folders.
  ForceLocalFolder(TDocumentFile::PathFolder(newPath));
  // A change of case alone is a rename like any other, and paths compare with their case: on
  // Linux file systems names differ by case, so a copy left under the old spelling would not
  // be found at the new Path (fetched again, its local changes lost).
  if (std::rename(oldPath.c_str(), newPath.c_str()) != 0) {
    PathCopy(oldPath, newPath);
    LeaveToCacheCleaner(oldPath);
  }
  if (!error) fs::permissions(newPath, perms, fs::perm_options::replace, error);
}

// ---- Modification tests -------------------------------------------------------------------------

bool TDocumentFile::IsLocalCopyChanged() const {
  // A folder has no content of its own to compare; its rows are tested one by one.
  if (GetIsFolder() || !fOwner) return false;
  try {
    const std::string path = const_cast<TDocumentFile*>(this)->Path();
    int64_t localTime = 0;
    // A read-only copy never counts as changed, whatever its time. Code that wants a change
    // noticed must clear read-only as well as set the time, as SetChanged and ReplaceFile do.
    if (!LocalCopyTime(path, localTime) || IsLocalCopyReadOnly(path)) return false;
    int64_t recorded = 0;
    // Without a recorded time to compare with, a writable copy counts as changed.
    if (!FileTimeOf(LastWriteTime(), recorded)) return true;
    // Strictly newer: a copy whose time equals LWT is unchanged, which is the state
    // SetChanged(false) restores.
    return localTime > recorded;
  } catch (const Exception&) {
    return false;  // no local copy can be named
  }
}

bool TDocumentFile::IsModified() const {
  // Edits to the local copy of a document that the user does not hold are not reported here;
  // IsModifiedLocally reports them.
  if (!IsDocumentHeldByMe(*this)) return false;
  return TRecord::IsModified() || IsLocalCopyChanged();
}

bool TDocumentFile::IsModifiedLocally() const { return TRecord::IsModified() || IsLocalCopyChanged(); }

bool TDocumentFile::IsChanged() const {
  // Every row of a new document counts as changed, whatever its values or its local copy say.
  if (IsDocumentNew()) return true;
  if (!IsDocumentHeldByMe(*this)) return false;
  return TRecord::IsChanged() || IsLocalCopyChanged();
}

bool TDocumentFile::IsChangedLocally() const {
  if (IsDocumentNew()) return true;
  return TRecord::IsChanged() || IsLocalCopyChanged();
}

void TDocumentFile::SetChanged(bool changed) {
  if (!IsDocumentNew() && !IsOwnerCheckedOutByMe()) return;
  const std::string path = Path();
  if (!LocalCopyExists(path)) return;
  // Needed for both directions of the time change, and because IsLocalCopyChanged ignores the time
  // of a read-only copy.
  SetLocalCopyReadOnly(path, false);
  SetLastWriteTimeUTC(path, changed ? NowUTC() : LastWriteTime());
}

// ---- Renaming -----------------------------------------------------------------------------------

void TDocumentFile::EnsureEditing() {
  if (!IsEditing()) Edit();
}

void TDocumentFile::SetName(const std::string& name) {
  if (ReadOnly()) throw EClientError(ClassName(), "Rename", -1, esError, "Cannot rename read-only file!");
  if (IsLink()) throw EClientError(ClassName(), "Rename", -1, esError, "Cannot rename a link!");
  // Comes before the comparison of the names, so even a rename to the same name puts the row into
  // edit state.
  EnsureEditing();
  if (AsciiLowerCase(ExtensionOf(name)) != GetExt()) fIcon = nullptr;
  const std::string current = GetName();
  if (current == name) return;
  // The new name must name a place below the cache folder before anything changes.
  const std::string newPath = fOwner ? PathOf(name) : std::string();
  // A row without a name has the cache folder itself as its Path, so a move from there would carry
  // off the files of the whole document. Only NAME is written.
  if (current.empty() || !fOwner) {
    SetValueByName("NAME", Variant(name));
  } else {
    // Path() is built from NAME, so the old place has to be read before NAME changes.
    const std::string oldPath = Path();
    SetValueByName("NAME", Variant(name));
    PathChange(oldPath, newPath);
  }
  // A child's copy that moved along with its folder is no longer at the child's old path, so
  // PathChange returns at once for it and only its NAME changes.
  BuildChildrenNames();
}

void TDocumentFile::SetShortName(const std::string& shortName) {
  // Returns before SetName's checks, so an unchanged short name raises nothing even on a read-only
  // row or a link.
  if (shortName == GetShortName()) return;
  SetName(PathCombine(PathFolder(GetName()), shortName));
}

void TDocumentFile::SetExt(const std::string& ext) {
  std::string extension = ext;
  // The dot is optional: on "docs/a.txt", both "pdf" and ".pdf" give "docs/a.pdf". An empty
  // extension removes the old one and leaves "docs/a".
  if (!extension.empty() && extension[0] != '.') extension = "." + extension;
  SetShortName(GetShortNameWithoutExtension() + extension);
}

void TDocumentFile::BuildChildrenNames() {
  if (!fFiles) return;
  const std::string folder = GetNameWithoutExtension();
  // SetName calls this method again for each child it renames, so deeper levels follow. After a
  // rename of "docs" to "files", the child "docs/a.txt" becomes "files/a.txt".
  for (int32_t i = 0; i < fFiles->Count(); ++i)
    if (TDocumentFile* child = fFiles->Get(i)) child->SetName(PathCombine(folder, child->GetShortName()));
}

// ---- Flags --------------------------------------------------------------------------------------

void TDocumentFile::SetIsFolder(bool value) {
  fIcon = nullptr;
  // FLAG is written as a whole set, so the current one is read first to keep the other flags.
  TDocumentFileFlags flags = GetFlags();
  if (value) flags.Include(ffFolder); else flags.Exclude(ffFolder);
  SetFlags(flags);
}

void TDocumentFile::SetIsCompressed(bool value) {
  if (value && GetIsFolder())
    throw EClientError(ClassName(), "Set Compressed", -1, esError, "Cannot compress a Folder!");
  TDocumentFileFlags flags = GetFlags();
  if (value) flags.Include(ffCompressed); else flags.Exclude(ffCompressed);
  SetFlags(flags);
}

void TDocumentFile::SetIsEncrypted(bool value) {
  if (value && GetIsFolder()) throw EClientError(ClassName(), "Set Encrypted", -1, esError, "Cannot encrypt a Folder!");
  TDocumentFileFlags flags = GetFlags();
  if (value) flags.Include(ffEncrypted); else flags.Exclude(ffEncrypted);
  SetFlags(flags);
}

// ---- Replacing and deleting ---------------------------------------------------------------------

void TDocumentFile::ReplaceFile(const std::string& sourcePath) {
  if (IsLink()) throw EClientError(ClassName(), "ReplaceFile", -1, esError, "Cannot replace link to a file!");
  // A stored version's content is never overwritten, not even its local copy.
  if (IsVersionRow(*this)) throw EClientError(ClassName(), "ReplaceFile", -1, esError, "Cannot replace file version!");
  if (!IsDocumentNew() && !IsOwnerCheckedOutByMe())
    throw EClientError(ClassName(), "ReplaceFile", -1, esError, "Checkout the document before replacing a file!");
  OwnerRecord().CheckRight("fc", true);
  // The last test before the old local copy is removed; with a missing source the row would lose
  // its copy and get nothing in return.
  if (!LocalCopyExists(sourcePath))
    throw EInOutError("Cannot replace the file " + GetName() + ": \"" + sourcePath + "\" does not exist");
  std::string path = Path();
  // When the source is the local copy itself, edited in place, it must survive; only size, time
  // and state are then updated. Otherwise the old copy goes before SetExt, whose rename then has
  // nothing to move.
  if (sourcePath != path) {
    try {
      SetLocalCopyReadOnly(path, false);
      DeleteLocalCopy(path);
    } catch (const Exception&) {
      // the copy below replaces it all the same
    }
  }
  const std::string sourceExt = ExtensionOf(sourcePath);
  // A difference of case alone does not rename: "a.PDF" keeps its name when replaced from "b.pdf".
  if (AsciiLowerCase(sourceExt) != GetExt()) SetExt(sourceExt);
  const int64_t size = GetFileSize(sourcePath);
  // A negative result of GetFileSize is stored as 0.
  InternalSetValueByIndex(IndexOfField("FSIZE"), Variant(size < 0 ? int64_t{0} : size), true);
  // Read again, since SetExt may have changed NAME and with it the path.
  path = Path();
  ForceLocalFolder(TDocumentFile::PathFolder(path));
  if (sourcePath != path) PathCopy(sourcePath, path);
  // The copy of a read-only source can be read-only too, and IsLocalCopyChanged would then report
  // it as unchanged.
  SetLocalCopyReadOnly(path, false);
  SetLastWriteTimeUTC(path, NowUTC());
  EnsureEditing();
  // Marks the row itself, so the change counts even when LWT lies ahead of this machine's clock
  // and the time test would miss it.
  SetModified(true);
}

void TDocumentFile::Delete() {
  if (IsDeleted()) return;
  // A past version stops before its rows below or its local copy are touched.
  if (IsVersionRow(*this)) throw EAbort("");
  // Keeps the row alive to the end of the method, even if a list drops its reference during the
  // deletion.
  const RefPtr<TRecord> hold(this);
  // Runs from the end, because removing entry k leaves the indexes below k valid.
  if (fFiles)
    for (int32_t k = fFiles->Count() - 1; k >= 0; --k) fFiles->Delete(k);
  try {
    if (fOwner) PathDelete();
  } catch (const Exception&) {
    // the local copy is only a cache
  }
  TRecord::Delete();
}

// ---- Record hooks -------------------------------------------------------------------------------

// The rows of past versions stop every edit, save and deletion with the silent abort.
void TDocumentFile::BeforeEdit() {
  if (IsVersionRow(*this)) throw EAbort("");
  TRecord::BeforeEdit();
  if (!fOwner) return;
  // A change to a file is a change to its document, so the owner enters edit state and is marked
  // modified with the row.
  if (!fOwner->IsEditing()) fOwner->Edit();
  fOwner->SetModified(true);
}

void TDocumentFile::BeforeSave(bool& allowSave) {
  if (IsVersionRow(*this)) throw EAbort("");
  if (!fOwner) return;
  auto* list = dynamic_cast<IDataRecordList*>(fOwner->Records());
  // Rows of a master-dependent owner are saved only while the owner's list is saving. If such an
  // owner has no list of this kind, the save is refused; rows of other owners may always be saved.
  allowSave = !fOwner->IsMasterDependent() || (list && list->Saving());
}

void TDocumentFile::BeforeDelete(bool& allowDelete, bool& keepDeleted) {
  if (IsVersionRow(*this)) throw EAbort("");
  TRecord::BeforeDelete(allowDelete, keepDeleted);
  // Runs after TRecord::BeforeDelete, which may refuse: a refused deletion neither touches the
  // owner nor raises events.
  if (allowDelete && fOwner) {
    if (!fOwner->IsEditing()) fOwner->Edit();
    fOwner->SetModified(true);
    auto* files = dynamic_cast<TDocumentFiles*>(Records());
    // The owner's own dispatcher hears of the deletion first, then that of the list holding the
    // owner. Both run while the rows below still exist.
    if (TRecordEventDispatcher* own = fOwner->EventDispatcher())
      TDataRecordEventDispatcher::DoOnFilesDelete(*own, fOwner, files, this);
    if (IRecordList* list = fOwner->Records())
      if (TRecordEventDispatcher* d = list->ListEventDispatcher())
        TDataRecordEventDispatcher::DoOnFilesDelete(*d, fOwner, files, this);
    // Covers a deletion that did not come through Delete(), which removes the rows below
    // beforehand.
    if (fFiles)
      for (int32_t k = fFiles->Count() - 1; k >= 0; --k) fFiles->Delete(k);
  }
  // Set last, so it replaces whatever TRecord::BeforeDelete chose, for a refused deletion too.
  keepDeleted = true;
}

}  // namespace velmoran
