// TDocumentFiles: the upload plan of a document's files and its completion.
#include "client/documents/document_files.h"
#include "client/documents/file_transfer_plan.h"
#include "client/documents/document_file.h"
#include "client/documents/local_copy.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/services/cache.h"
#include "common/services/cache_folders.h"
#include "common/services/file_times.h"

namespace velmoran {

namespace {

// For the size stored in the row, which is checked even when no local content was measured in this
// run.
constexpr const char* kTooLargeRecorded =
    "The file %s is recorded with %s bytes: files of 4 GiB or more cannot be uploaded.";

void SetSilently(TDocumentFile& row, const char* field, const Variant& value) {
  row.InternalSetValueByIndex(row.IndexOfField(field), value, false);
}

void SetWithEvents(TDocumentFile& row, const char* field, const Variant& value) {
  row.InternalSetValueByIndex(row.IndexOfField(field), value, true);
}

// Whether the time of the local copy is later than the recorded one (a missing record
// counts as earlier than any copy).
bool LaterThanRecorded(int64_t localMilliseconds, TDateTime recorded) {
  // Equal times do not count as later: with 1000 recorded, a copy at 1000 is unchanged and one at
  // 1001 is newer.
  int64_t recordedMilliseconds = 0;
  return !FileTimeOf(recorded, recordedMilliseconds) || localMilliseconds > recordedMilliseconds;
}

// Adds the deletion of the row and, for a folder, of the deleted rows below it.
void PlanDeletion(TDocumentFileTransfer& plan, TDocumentFile& row) {
  // A deletion is identified by ID, archive ID and the current build; name, hashes and content
  // stay empty.
  plan.AddFile(row.GetID(), "", "", "", 0, 0, row.ArchiveID(), 0, row.VersionBuild(), "delete", "", {}, "", "");
  if (!row.GetIsFolder() || !row.HasFiles()) return;
  TDocumentFiles* below = row.Files();
  for (int32_t i = 0; i < below->DeletedCount(); ++i)
    if (TDocumentFile* deleted = below->GetDeleted<TDocumentFile>(i)) PlanDeletion(plan, *deleted);
}

// Removes the local copies of the deleted rows (from the last to the first) and forgets them,
// below deleted folders as well.
void RemoveDeletedCopies(TDocumentFiles& files) {
  for (int32_t i = files.DeletedCount() - 1; i >= 0; --i) {
    TDocumentFile* row = files.GetDeleted<TDocumentFile>(i);
    if (!row) continue;
    if (row->HasFiles()) RemoveDeletedCopies(*row->Files());
    // Declared outside the try so that the handler can tell whether the path was known when the
    // failure came. A copy that could not be deleted is handed to the cache's watch; without a
    // path there is nothing to hand over.
    std::string path;
    try {
      path = row->Path();
      row->PathDelete();
    } catch (...) {
      if (!path.empty()) {
        try {
          Cache().AddWatch(path, true, false, 0);
        } catch (...) {
          // left where it is
        }
      }
    }
  }
  // The rows are forgotten even if some copies could not be deleted.
  files.ClearDeleted();
}

void EndRows(TDocumentFiles& files, IFileTransfer* plan) {
  RemoveDeletedCopies(files);
  // Without a plan only the deleted rows are cleaned up; the remaining rows are neither updated
  // nor saved.
  if (!plan) return;
  for (int32_t i = 0; i < files.Count(); ++i) {
    TDocumentFile* row = files.Get(i);
    if (!row) continue;
    // Plan entries are matched by row ID. An entry without an archive ID leaves the row's ARCHID
    // and BUILD as they were.
    if (TFileTransferItem* entry = plan->GetByFileID(row->GetID()); entry && !entry->fArchiveID.empty()) {
      SetSilently(*row, "ARCHID", Variant(entry->fArchiveID));
      SetSilently(*row, "BUILD", Variant(entry->fBuild));
      // The stored content changed: the versions are read again on their next use.
      row->DropVersions();
    }
    // Sets the path's time to the recorded one, so that LaterThanRecorded does not take an
    // uploaded copy for a newer one next time.
    row->SetPathLastWriteTime(row->LastWriteTime());
    if (row->Status() != usUnmodified) row->Save();
    if (row->GetIsFolder() && row->HasFiles()) EndRows(*row->Files(), plan);
  }
}

}  // namespace

RefPtr<IFileTransfer> TDocumentFiles::BeginFilesUpdate() {
  RefPtr<TDocumentFileTransfer> plan = New<TDocumentFileTransfer>();
  BeginFilesUpdate(*plan);  // a failure releases the plan with its temporary files
  return RefPtr<IFileTransfer>(plan.get());
}

void TDocumentFiles::BeginFilesUpdate(TDocumentFileTransfer& plan) {
  // Without an owner or a data class all three settings are false, and only the row's own flags
  // decide on packing and enciphering.
  IDataClass* dataClass = fOwner ? AsDataClassInterface(fOwner->DataClass()) : nullptr;
  const bool integrity = dataClass && dataClass->HasFileIntegrity();
  const bool classCompresses = dataClass && dataClass->IsFilesCompressed();
  const bool classEncrypts = dataClass && dataClass->IsFilesEncrypted();

  for (int32_t i = 0; i < DeletedCount(); ++i)
    if (TDocumentFile* row = GetDeleted<TDocumentFile>(i)) PlanDeletion(plan, *row);

  for (int32_t i = 0; i < Count(); ++i) {
    TDocumentFile* row = Get(i);
    if (!row) continue;
    const bool isNew = row->IsNew();
    // A new row counts as an insert only, even when it has been modified since.
    const bool modified = !isNew && row->IsModified();
    if (isNew || modified) {
      std::string content;
      const std::string path = row->Path();
      int64_t localTime = 0;
      TDateTime localDate = 0;
      // A changed row without a local copy still enters the plan, with its recorded values and
      // empty content, so a mere change of its fields is sent too.
      const bool exists = LocalCopyTime(path, localTime) && LastWriteTimeUTC(path, localDate);
      // A new row takes its content whatever the times say; a modified one only when its copy is
      // newer than the record.
      if (exists && (isNew || LaterThanRecorded(localTime, row->LastWriteTime()))) {
        if (row->GetIsFolder()) {
          SetSilently(*row, "LWT", Variant::FromDate(localDate));
          SetSilently(*row, "FHASH", Variant(kNoFileHash));
        } else if (!row->IsLink()) {
          TDocumentFileFlags flags = row->GetFlags();
          content = path;
          // A path that is a folder on disk is packed even if neither row nor class asks for it,
          // as the content must be one file. The flag is then set on the row so that it tells how
          // the content is stored.
          if (flags.Contains(ffCompressed) || IsFolderNoFollow(path) || classCompresses) {
            if (!flags.Contains(ffCompressed)) {
              flags.Include(ffCompressed);
              row->SetFlags(flags);
            }
            const std::string packed = plan.NewTemporaryFile(".zip");
            PackFileContent(path, TDocumentFile::PathFileName(path), packed);
            content = packed;
          }
          // Enciphering comes after packing, because enciphered data hardly compresses. The
          // content moves from the local path to the .zip and then to the .enc file, skipping the
          // steps that do not apply.
          if (flags.Contains(ffEncrypted) || classEncrypts) {
            if (!flags.Contains(ffEncrypted)) {
              flags.Include(ffEncrypted);
              row->SetFlags(flags);
            }
            const std::string enciphered = plan.NewTemporaryFile(".enc");
            EncipherFile(content, enciphered);
            content = enciphered;
          }
          // Size and hash describe the content as it is sent, after packing and enciphering, while
          // LWT is the time of the local copy itself.
          const uint32_t size = PlannedFileSize(content, row->GetName(), ClassName(), "BeginFilesUpdate");
          SetWithEvents(*row, "FSIZE", Variant(static_cast<int64_t>(size)));
          SetSilently(*row, "LWT", Variant::FromDate(localDate));
          SetSilently(*row, "FHASH", Variant(integrity ? LocalFileHash(content) : kNoFileHash));
        }
      }
      // Must follow the update of LWT above: newly taken content then no longer matches the sign
      // time, and the signed flag is dropped. If the times agree, the current hash is recorded as
      // the signed one.
      if (row->SignTime() != row->LastWriteTime()) {
        TDocumentFileFlags flags = row->GetFlags();
        if (flags.Contains(ffSigned)) {
          flags.Exclude(ffSigned);
          row->SetFlags(flags);
        }
      } else {
        SetWithEvents(*row, "SHASH", Variant(row->Hash()));
      }
      const int64_t recordedSize = row->GetSize();
      // Tested before the cast below, which would turn a negative size into a huge unsigned one.
      if (recordedSize < 0 || static_cast<uint64_t>(recordedSize) > kMaxPlannedFileSize)
        throw EClientError(ClassName(), "BeginFilesUpdate", -1, esError, kTooLargeRecorded,
                           {Variant(row->GetName()), Variant(std::to_string(recordedSize))});
      TDocumentFileFlags flags = row->GetFlags();
      // Removed only from the flags sent with the plan; the row keeps its own.
      flags.Exclude(ffNonRetrievable);
      // An insert or update carries the next build, so a row at 3 is sent as 4; a deletion sends
      // the build unraised.
      plan.AddFile(row->GetID(), row->GetName(), row->Hash(), row->LastSignedHash(), row->LastWriteTime(),
                   row->SignTime(), row->ArchiveID(), static_cast<uint64_t>(recordedSize), row->VersionBuild() + 1,
                   isNew ? "insert" : "update", content, flags, row->LinkClassName(), row->LinkID());
    }
    // Stands outside the test above, since an unchanged folder may hold changed rows.
    if (row->GetIsFolder() && row->HasFiles()) row->Files()->BeginFilesUpdate(plan);
  }
}

void TDocumentFiles::EndFilesUpdate(IFileTransfer* plan) {
  EndRows(*this, plan);
  // The temporary files go only after the rows are settled; a null plan or one of another type is
  // left alone.
  if (auto* own = dynamic_cast<TDocumentFileTransfer*>(plan)) own->RemoveTemporaries();
}

void TDocumentFiles::SettleCheckedInFiles() {
  for (const RefPtr<TDocumentFile>& row : AllFiles()) {
    if (!row) continue;
    try {
      const std::string path = row->Path();
      if (!LocalCopyExists(path)) continue;
      // The time is set while the copy may still be writable, and the read-only state comes last.
      // A failure affects only this row, and the loop goes on.
      SetLastWriteTimeUTC(path, row->LastWriteTime());
      SetLocalCopyReadOnly(path, true);
    } catch (const Exception&) {
      // a local copy that cannot be settled stays as it is: it is only a cache
    }
  }
}

}  // namespace velmoran
