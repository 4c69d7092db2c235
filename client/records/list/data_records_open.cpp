// Reading a data record list: the read condition and sorting, the one read through the
// session, and the storage each loaded record came from.
#include "client/records/list/data_records.h"

#include "client/records/core/data_record.h"
#include "common/model/data_class_interface.h"

namespace velmoran {

namespace {

// Counts the list's event lock up for the lifetime of the guard.
class TListEventLock {
public:
  explicit TListEventLock(TRecords& list) : fList(list) { fList.LockEvents_(); }
  ~TListEventLock() { fList.UnlockEvents(); }
  TListEventLock(const TListEventLock&) = delete;
  TListEventLock& operator=(const TListEventLock&) = delete;

private:
  TRecords& fList;
};

// Every item with the logged-user operator, at any depth, takes the user's ID as the value
// of its first parameter.
void SetLoggedUser(ICondition& condition, const std::string& userID) {
  for (int32_t k = 0; k < condition.Count(); ++k) {
    RefPtr<IConditionItem> item = condition.Get(k);
    if (RefPtr<ICondition> sub = item->IsItemList() ? item->GetSubCondition() : nullptr)
      SetLoggedUser(*sub, userID);
    if (item->GetOperator() != TConditionOperator::coLoggedUser) continue;
    RefPtr<IParameters> params = item->GetParams();
    if (params && params->Count() > 0)
      params->Get(0)->SetValue(Variant(userID));
    else
      item->AddParam(Variant(userID));
  }
}

}  // namespace

void TDataRecords::Open() {
  if (IsOpened()) return;
  // A list of a closed second session reads nothing (common/base/session_hold.h).
  CheckSessionOpen();
  ClearCache(false);
  if (fDataClass->IsMemoryClass()) {
    SetOpened(true);
    return;
  }
  if (IsMasterDependent())
    if (TDataRecord* master = GetMasterRecord())
      if (master->IsNew() || master->IsNewDeleted()) return;
  Read();
  if (fMasterRecordRelation && fMasterRecordRelation->IsLookup())
    if (TDataRecord* first = fMasterRecordRelation->DefaultValueRecord()) Insert(0, first, false, false);
  TRecords::Open();
}

void TDataRecords::Close() {
  TRecords::Close();
  if (fMasterRecordRelation) fMasterRecordRelation->SetRuleCalculated(false);
}

void TDataRecords::PrepareRead(RefPtr<ICondition>& condition, RefPtr<ISorting>& sorting) {
  condition = New<TCondition>();
  sorting = New<TSorting>();
  if (fMasterRecordRelation && !fMasterRecordRelation->RuleCalculated()) fMasterRecordRelation->CheckRule();
  if (fCondition && fCondition->Count() > 0) condition->OpenBracket()->Assign(fCondition.get());
  if (fSorting) sorting->Assign(fSorting.get());
  BeforeOpen(condition, sorting);
  RefPtr<IGrantee> user = fRecordSession->GetLoggedUser();
  if (user && condition) SetLoggedUser(*condition, user->GetID());
}

void TDataRecords::Read() {
  TListEventLock lock(*this);
  RefPtr<ICondition> condition;
  RefPtr<ISorting> sorting;
  PrepareRead(condition, sorting);
  TDataRecord* master = GetMasterRecord();
  RefPtr<IStorage> storage = master ? master->GetStorage() : nullptr;
  // A detail or lookup list reads where its master lives, never from the archive.
  const bool searchArchive = fSearchArchive && !fMasterRecordRelation;
  // Only tells the server whether to filter by the user's rights; the server applies the
  // session's rights itself whatever the client asks.
  RefPtr<IGrantee> user = fRecordSession->GetLoggedUser();
  const bool checkSecurity = !DisableSecurity() && !(user && user->IsAdministrator());
  const TDataArray blocks =
      fRecordSession->op()->RecordsRead(GetTransaction().get(), fDataClass.get(), storage.get(), searchArchive,
                                        condition.get(), sorting.get(), fOptions->MaxRecordCount, checkSecurity);
  try {
    for (const RefPtr<IData>& block : blocks)
      if (block) Load(block.get());
  } catch (...) {
    // A block that cannot be loaded leaves the list closed and empty, so that the next
    // open reads again rather than showing a part of the answer.
    Clear();
    SetOpened(false);
    throw;
  }
  if (fSorting) fSorting->IsModified(false);
  if (fCondition) fCondition->IsModified(false);
}

void TDataRecords::OnLoadedRecord(const std::string& source, int32_t, TRecord* record) {
  if (auto* loaded = dynamic_cast<TDataRecord*>(record)) loaded->SetStorageSource(source);
}

}  // namespace velmoran
