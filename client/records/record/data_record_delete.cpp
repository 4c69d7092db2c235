// The delete road of a data record: the local delete, deferred for the records of a
// master-dependent list, and the server delete.
#include "client/records/record/data_record.h"
#include "client/records/contracts/client_messages.h"

#include "common/base/base_error.h"
#include "common/base/var_utils.h"

namespace velmoran {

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
      throw EClientError("TDataRecord", "BeforeDelete", -1, esWarning,
                         SCannotDeleteCheckedOut);
  }
  CheckRight("d", true);
  CheckFinalized();
  if (!allowDelete) return;
  IDataRecordList* list = DataRecords();
  const bool deferred = IsMasterDependent();
  if (deferred || !ReachesServerOnDelete()) {
    // Deferred: deleted on the server when the master is saved, the list keeps it until
    // then. Never stored: nothing to delete there. The events all the same, once each.
    RaiseDataEvent(Records(), &TDataRecordEventDispatcher::DoOnBeforePermanentDelete);
    if (list) list->DoEditMaster();
    keepDeleted = deferred;
    fAfterPermanentDeletePending = true;
    return;
  }
  if (list) list->DoEditMaster();
  ServerDelete();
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

void TDataRecord::ServerDelete() {
  CheckRight("d", true);
  RaiseDataEvent(Records(), &TDataRecordEventDispatcher::DoOnBeforePermanentDelete);
  RefPtr<TLogAttributes> changeLog = NewChangeLog();
  if (changeLog)
    for (int32_t k = 0; k < FieldCount(); ++k) changeLog->Add(NameOfField(k), GetValueByIndex(k));
  ServerRecordDelete(changeLog.get());
  RaiseDataEvent(Records(), &TDataRecordEventDispatcher::DoOnAfterPermanentDelete);
}

void TDataRecord::ServerRecordDelete(ILogAttributes* changeLog) {
  RefPtr<ITransaction> transaction = GetTransaction();
  if (fDataClass->IsDocumentClass())
    fRecordSession->DocumentDelete(transaction.get(), fDataClass, ID(), fExclusivelyLocked, changeLog);
  else
    fRecordSession->RecordDelete(transaction.get(), fDataClass, ID(), fExclusivelyLocked, changeLog);
}

}  // namespace velmoran
