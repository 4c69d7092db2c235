// The delete road of a data record: the local delete, deferred for the records of a
// master-dependent list, and the server delete.
#include <filesystem>
#include <system_error>

#include "client/records/core/data_record.h"
#include "client/records/classes/data_class.h"
#include "client/records/contracts/client_messages.h"

#include "client/records/contracts/data_record_list.h"
#include "client/records/contracts/record_session.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/containers/string_list.h"
#include "common/model/attributes.h"
#include "common/model/data_class_interface.h"
#include "common/services/cache.h"
#include "common/services/file_helper.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

// The cache folder of a deleted document goes with everything in it (links are removed as
// links, never followed); a folder that cannot be removed now is left to the cache's
// cleaner. None of this is an error of the delete, which the server has done already: a
// folder whose path leads out of the cache, or a link in its place, is left alone.
void RemoveDocumentCacheFolder(TDataRecord& record) {
  std::string folder;
  try {
    folder = record.CacheDir();
  } catch (const std::exception&) {
    return;
  }
  // Without its closing "/", so that a link in its place is seen as a link.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::error_code error;
  const fs::file_status status = fs::symlink_status(folder, error);
  if (error || status.type() != fs::file_type::directory) return;
  bool removed = false;
  try {
    removed = ForceRemDirectories(folder);
  } catch (const std::exception&) {
    removed = false;
  }
  if (removed) return;
  try {
    Cache().AddWatch(folder, true, false, 0);
  } catch (const std::exception&) {
    // the folder stays as it is: nothing more can be done for it here
  }
}

}  // namespace

bool TDataRecord::IsCheckedOutByAnother() const {
  if (Status() == usNew || Status() == usNewDeleted || !IsCheckedOut()) return false;
  const std::string byUser = fDataClass->FieldIndex(TSystemField::WVERC) < 0
                                 ? std::string(32, '0')
                                 : V2Guid(SystemValue(TSystemField::WVERC));
  RefPtr<IGrantee> user = fRecordSession->GetLoggedUser();
  return !user || byUser != user->GetID();
}

void TDataRecord::BeforeDelete(bool& allowDelete, bool& keepDeleted) {
  if (fDataClass->IsDocumentClass() && IsCheckedOutByAnother()) {
    RefPtr<IGrantee> user = fRecordSession->GetLoggedUser();
    if (!(user && user->IsAdministrator()))
      throw EClientError(ClassName(), "BeforeDelete", -1, esWarning,
                         SCannotDeleteCheckedOut);
  }
  CheckRight("d", true);
  CheckFinalized();
  if (!allowDelete) return;
  // The local delete's before-permanent-delete event; AfterDelete raises its after-event.
  // A record deleted on the server at once hears both once more from the server delete.
  RaiseDataEvent(Records(), &TDataRecordEventDispatcher::DoOnBeforePermanentDelete);
  IDataRecordList* list = DataRecords();
  if (list) list->DoEditMaster();
  fAfterPermanentDeletePending = true;
  // Deferred: deleted on the server when the master is saved, the list keeps it (when it
  // was stored) until then. Otherwise deleted on the server now (a record that was never
  // stored sends nothing).
  if (IsMasterDependent())
    keepDeleted = true;
  else
    DeleteRecord();
}

void TDataRecord::AfterDelete(IRecordList* records) {
  TRecord::AfterDelete(records);
  if (fAfterPermanentDeletePending) {
    fAfterPermanentDeletePending = false;
    RaiseDataEvent(records, &TDataRecordEventDispatcher::DoOnAfterPermanentDelete);
  }
  if (IDataRecordList* list = dynamic_cast<IDataRecordList*>(records))
    if (list->IsMasterDependent())
      if (TDataRecord* master = list->GetMasterRecord()) master->SetModified(true);
}

bool TDataRecord::ReachesServerOnDelete() const {
  if (Status() == usNew || Status() == usNewDeleted || fDataClass->IsMemoryClass()) return false;
  if (!fDataClass->IsCustomClass()) return true;
  TStringList* statements = fDataClass->GetDefinition()->SQL()->GetDelete();
  return statements && statements->Count() > 0;
}

void TDataRecord::DeleteRecord() {
  if (ReachesServerOnDelete()) ServerDelete();
}

void TDataRecord::DeleteRecordIn(ITransaction* transaction) {
  if (!transaction || GetTransaction()) return DeleteRecord();
  // Borrowed for this request only, never owned.
  fTransaction = transaction;
  try {
    DeleteRecord();
  } catch (...) {
    fTransaction = nullptr;
    throw;
  }
  fTransaction = nullptr;
}

void TDataRecord::ServerDelete() {
  CheckRight("d", true);
  RaiseDataEvent(Records(), &TDataRecordEventDispatcher::DoOnBeforePermanentDelete);
  RefPtr<TLogAttributes> changeLog = NewChangeLog();
  if (changeLog)
    for (int32_t k = 0; k < FieldCount(); ++k) changeLog->Add(NameOfField(k), GetValueByIndex(k));
  ServerRecordDelete(changeLog.get());
  if (fDataClass->IsDocumentClass()) RemoveDocumentCacheFolder(*this);
  RaiseDataEvent(Records(), &TDataRecordEventDispatcher::DoOnAfterPermanentDelete);
}

void TDataRecord::ServerRecordDelete(ILogAttributes* changeLog) {
  RefPtr<ITransaction> transaction = GetTransaction();
  if (fDataClass->IsDocumentClass())
    fRecordSession->op()->DocumentDelete(transaction.get(), fDataClass, ID(), fExclusivelyLocked, changeLog);
  else
    fRecordSession->op()->RecordDelete(transaction.get(), fDataClass, ID(), fExclusivelyLocked, changeLog);
}

}  // namespace velmoran
