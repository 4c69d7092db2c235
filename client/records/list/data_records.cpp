/*
 * Holds the records of one data class together with their condition, sorting, rights and
 * transaction, and sends their changes to the server. A list may hang on a master record; it then
 * puts the master into edit mode before an add, marks it modified afterwards and takes its
 * transaction from it. ApplyChanges sends the deletes first and then the saves. Deletes sent
 * inside a transaction that the list or its master started are set aside until TransactionEnded
 * either drops them or puts them back. A transaction may also be borrowed, and fTransactionOwner
 * tells the two cases apart.
 */
#include "client/records/list/data_records.h"

#include "client/records/core/data_class_flags.h"
#include "client/records/core/data_record.h"
#include "client/records/core/own_transaction.h"
#include "client/records/core/record_cache_path.h"
#include "common/base/format.h"
#include "common/model/data_class_interface.h"
#include "common/services/environment.h"

namespace velmoran {

namespace {

// Returns its argument so that the check can sit in the initializer list, where it runs before the
// fields are read from the class for the base constructor.
IDataClass* ListDataClass(IDataClass* dataClass) {
  VELMORAN_ASSERT(AsDataClassObject(dataClass),
                  "DataRecords/Documents is not posasible to create without of DataClass");
  return dataClass;
}

// Counts the list's saving switch up for the lifetime of the guard.
class TSavingGuard {
public:
  explicit TSavingGuard(TDataRecords& list) : fList(list) { fList.SetSaving(true); }
  // Runs when a save throws as well, so the switch does not stay on after a failed ApplyChanges.
  ~TSavingGuard() { fList.SetSaving(false); }
  // A copy would count the switch down a second time.
  TSavingGuard(const TSavingGuard&) = delete;
  TSavingGuard& operator=(const TSavingGuard&) = delete;

private:
  TDataRecords& fList;
};

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

TDataRecords::TDataRecords(TRecordSession* session, IDataClass* dataClass, const TRights& dataDenyRights)
    : TRecords(session, ListDataClass(dataClass)->GetNormalizedFields()),
      fRecordSession(session),
      fDataClass(ListDataClass(dataClass)),
      fDataClassObject(AsDataClassObject(dataClass)),
      fTransactionChanges(this),
      fDataDenyRights(dataDenyRights),
      fOptions(New<TDataRecordsOptions>()) {
  // Starting values only: Assign and Copy replace them with those of their source.
  fName = fDataClass->GetName();
  fLabel = fDataClass->GetLabel();
}

TDataRecords::TDataRecords(TRecordSession* session, IDataClass* dataClass, bool searchArchive)
    : TDataRecords(session, dataClass, TRights()) {
  fSearchArchive = searchArchive;
}

TDataRecords::~TDataRecords() {
  // An owned transaction is dropped without being ended.
  fTransactionOwner = false;
  fTransaction = nullptr;
}

std::unique_ptr<TRecordEventDispatcher> TDataRecords::CreateEventDispatcher() {
  return std::make_unique<TDataRecordEventDispatcher>(this);
}

// ---- Condition and sorting ------------------------------------------------------------------

RefPtr<ICondition> TDataRecords::GetCondition() {
  // Asking creates an empty condition, so the result is not null. Code that must tell "no
  // condition" from an empty one looks at fCondition itself, as Assign does.
  if (!fCondition) fCondition = New<TCondition>();
  return RefPtr<ICondition>(fCondition.get());
}

RefPtr<ISorting> TDataRecords::GetSorting() {
  if (!fSorting) fSorting = New<TSorting>();
  return RefPtr<ISorting>(fSorting.get());
}

void TDataRecords::SetCondition(ICondition* value) {
  if (!value) {
    fCondition = nullptr;
    return;
  }
  // The contents are copied into the list's own object, so the caller's condition is not shared.
  // The comparison keeps the list from assigning its condition to itself.
  if (value != static_cast<ICondition*>(fCondition.get())) GetCondition()->Assign(value);
}

void TDataRecords::SetSorting(ISorting* value) {
  if (!value) {
    fSorting = nullptr;
    return;
  }
  // Same rule as for the condition: null drops the sorting, another object is copied, the list's
  // own is left alone.
  if (value != static_cast<ISorting*>(fSorting.get())) GetSorting()->Assign(value);
}

// ---- Master relation ------------------------------------------------------------------------

bool TDataRecords::IsMasterDependent() {
  // A relation can exist without making the list dependent, and GetMasterRecord answers its owner
  // even then. Callers that change the master or use its transaction therefore test this first.
  return fMasterRecordRelation && fMasterRecordRelation->IsMasterDependent();
}

TDataRecord* TDataRecords::GetMasterRecord() {
  return fMasterRecordRelation ? fMasterRecordRelation->OwnerRecord() : nullptr;
}

RefPtr<ICondition> TDataRecords::GetMasterRule() {
  return fMasterRecordRelation ? fMasterRecordRelation->Rule() : nullptr;
}

std::string TDataRecords::MasterRelationLabel() {
  return fMasterRecordRelation ? fMasterRecordRelation->Label() : std::string();
}

void TDataRecords::DoEditMaster() {
  if (!IsMasterDependent()) return;
  // A master already in edit mode is left as it is.
  if (TDataRecord* master = GetMasterRecord())
    if (!master->IsEditing()) master->Edit();
}

bool TDataRecords::GetLockEvents() {
  // A lock on the master counts for this list too, whether or not the relation makes the list
  // dependent.
  if (TRecords::GetLockEvents()) return true;
  TDataRecord* master = GetMasterRecord();
  return master && master->GetLockEvents();
}

// Every name below the cache root comes from the server and is confined to its parent
// folder (client/records/core/record_cache_path.h).
std::string TDataRecords::CacheDir() {
  // The folder of a detail list lies under that of its master record, named by the relation.
  // Without a relation or an owner record it lies under the cache root, named by the label of the
  // class and not by fLabel, so relabelling the list does not move it.
  if (fMasterRecordRelation)
    if (TDataRecord* master = fMasterRecordRelation->OwnerRecord())
      return CacheSubFolder(master->CacheDir(), fMasterRecordRelation->Label());
  return CacheSubFolder(Environment().CacheRootDir(), fDataClass->GetLabel());
}

// ---- Records --------------------------------------------------------------------------------

bool TDataRecordsEnumerator::MoveNext() {
  // With 3 records the index goes from 1 to 2 and then stays, as 2 >= 3 - 1. The count is read on
  // each call, so records appended during a walk are reached as well.
  if (!fDataRecords || fIndex >= fDataRecords->Count() - 1) return false;
  ++fIndex;
  return true;
}

TDataRecord* TDataRecordsEnumerator::Current() const {
  return fDataRecords ? fDataRecords->Get<TDataRecord>(fIndex) : nullptr;
}

TDataRecord* TDataRecords::FromVariant(const Variant& value) { return TDataRecord::FromVariant(value); }

// The static cast needs each override of CreateRecord to make a TDataRecord or a type derived from
// it.
RefPtr<TDataRecord> TDataRecords::AddRecord() { return RefPtr<TDataRecord>(static_cast<TDataRecord*>(Add().get())); }

TDataRecord* TDataRecords::GetByID(const Variant& value) const {
  return dynamic_cast<TDataRecord*>(TRecords::GetByID(value));
}

TDataRecord* TDataRecords::Get(int32_t index) const { return TRecords::Get<TDataRecord>(index); }

TDataRecord* TDataRecords::GetDeleted(int32_t index) const { return TRecords::GetDeleted<TDataRecord>(index); }

TDataRecord* TDataRecords::First() const { return TRecords::First<TDataRecord>(); }

TDataRecord* TDataRecords::Last() const { return TRecords::Last<TDataRecord>(); }

RefPtr<TRecord> TDataRecords::CreateRecord() { return New<TDataRecord>(fRecordSession, fDataClass.get(), this); }

// The new list shares the class, denied rights, master relation and archive switch. Condition,
// sorting and transaction are not carried over; Assign brings those.
RefPtr<TRecords> TDataRecords::CreateRecords() {
  RefPtr<TDataRecords> list = New<TDataRecords>(fRecordSession, fDataClass.get(), fDataDenyRights);
  list->fMasterRecordRelation = fMasterRecordRelation;
  list->fSearchArchive = fSearchArchive;
  return list;
}

RefPtr<TDataRecord> TDataRecords::Add(bool checkedOut) {
  RefPtr<TDataRecord> record = AddRecord();
  // The status is 1 for a checked-out document and 0 otherwise; for other classes checkedOut has
  // no effect.
  if (fDataClass->IsDocumentClass())
    record->SetSystemValue(TSystemField::STATUS, Variant(int32_t{checkedOut ? 1 : 0}), true);
  return record;
}

// Comes before the record is added, so the master is already being edited when AfterAdd marks it
// modified.
void TDataRecords::BeforeAdd() { DoEditMaster(); }

void TDataRecords::AfterAdd(TRecord* record) {
  auto* added = dynamic_cast<TDataRecord*>(record);
  if (!added) return;
  added->SetExclusivelyLocked(true);
  added->InitMasterDependentValues();
  // An added detail record counts as a change of its master, even if none of the master's own
  // fields changed.
  if (IsMasterDependent())
    if (TDataRecord* master = GetMasterRecord()) master->SetModified(true);
}

void TDataRecords::Assign(TRecords* source) {
  auto* from = dynamic_cast<TDataRecords*>(source);
  if (!from) throw Exception((source ? source->ClassName() : std::string("nil")) + " cannot be assigned to TDataRecords");
  if (from == this) return;
  // Classes are compared by name, so two class objects with the same name are accepted. The checks
  // stand before the first change to this list.
  VELMORAN_ASSERT(from->fDataClass->GetName() == fDataClass->GetName(),
                  Format("DataRecords.Assign can be called on DataRecords with the same DataClass!(%s - %s)",
                         {Variant(from->fDataClass->GetName()), Variant(fDataClass->GetName())}));
  fName = from->fName;
  fLabel = from->fLabel;
  fOptions->Assign(*from->fOptions);
  // Borrowed: only the list that started a transaction ends it.
  RefPtr<ITransaction> transaction = from->GetTransaction();
  // If this list started the transaction that the source also uses, it stays the owner and can
  // still end it. If the source has another one or none, ownership is given up.
  if (fTransaction != transaction) fTransactionOwner = false;
  fTransaction = transaction;
  TRecords::Assign(source);
  // Passes the pointer itself and not GetCondition(), so a source without a condition clears the
  // one here and does not gain an empty one.
  SetCondition(from->fCondition.get());
  SetSorting(from->fSorting.get());
}

// Takes less than Assign: after the base copy only the name and label follow, and the data classes
// are not compared. Options, transaction, condition and sorting stay as they are.
void TDataRecords::Copy(TRecords* source) {
  TRecords::Copy(source);
  auto* from = dynamic_cast<TDataRecords*>(source);
  if (!from) throw Exception("Cannot copy " + (source ? source->ClassName() : std::string("nil")) + " to TDataRecords");
  fName = from->fName;
  fLabel = from->fLabel;
}

// ---- Changes --------------------------------------------------------------------------------

namespace {

// Sees active records only and stops at the first match; deleted ones are kept apart, which is why
// IsChanged and IsModified also ask DeletedCount.
template <class F>
bool AnyActive(const TRecords& list, F&& test) {
  for (int32_t k = 0; k < list.Count(); ++k)
    if (test(*list.Get(k))) return true;
  return false;
}

}  // namespace

bool TDataRecords::IsChanged() { return DeletedCount() > 0 || IsChangedLocally(); }

bool TDataRecords::IsModified() { return DeletedCount() > 0 || IsModifiedLocally(); }

// Leaves deletions out: with one deleted record and no other change this is false while IsChanged
// is true.
bool TDataRecords::IsChangedLocally() {
  return AnyActive(*this, [](TRecord& r) { return r.IsChanged(); });
}

bool TDataRecords::IsModifiedLocally() {
  return AnyActive(*this, [](TRecord& r) { return r.IsModified(); });
}

void TDataRecords::ApplyChanges() {
  TSavingGuard saving(*this);
  // A deleted record has left the list; its delete goes in the list's transaction. It leaves
  // the deleted records as soon as the server has deleted it, so that a retry does not
  // delete it again; inside a transaction that a record or list started itself it waits
  // for that transaction's end (TransactionEnded), which its rollback undoes.
  RefPtr<ITransaction> transaction = GetTransaction();
  // Null without a transaction and also when it is only borrowed; a deleted record is then let go
  // once its delete was sent.
  TTransactionChanges* keeper = transaction ? OwnTransactionChanges() : nullptr;
  // Runs from the end because RemoveDeleted shortens the list: with 3 deleted records k is 2, 1,
  // 0, and no removal shifts an entry still to come.
  for (int32_t k = DeletedCount() - 1; k >= 0; --k) {
    // The counted pointer keeps the record alive after RemoveDeleted, so it can still be stored
    // below.
    RefPtr<TRecord> record(GetDeleted(k));
    if (auto* deleted = dynamic_cast<TDataRecord*>(record.get())) deleted->DeleteRecordIn(transaction.get());
    RemoveDeleted(k);
    if (keeper) {
      fDeletedInTransaction.push_back(record);
      keeper->Add(this);
    }
  }
  // Taken first: a save may add or remove records of the list. A record saved inside a
  // transaction that a record or list started itself is new or modified again after its
  // rollback (TDataRecord::Save).
  for (const RefPtr<TRecord>& record : ToArray())
    if (record->IsNew() || record->IsModified()) record->Save();
}

TTransactionChanges* TDataRecords::OwnTransactionChanges() {
  // Follows the same path as GetTransaction, so that the deletes are noted with whoever holds the
  // transaction they were sent in.
  if (IsMasterDependent())
    if (TDataRecord* master = GetMasterRecord()) return master->OwnTransactionChanges();
  return fTransaction && fTransactionOwner ? &fTransactionChanges : nullptr;
}

void TDataRecords::TransactionEnded(bool committed) {
  std::vector<RefPtr<TRecord>> records;
  // Emptied before anything is put back, so a second call finds nothing to restore. With A, B, C
  // deleted, ApplyChanges stored C, B, A, and the reverse walk adds A, B, C.
  records.swap(fDeletedInTransaction);
  if (committed) return;
  // Back in the order they were deleted from: the last deleted was the first sent.
  for (auto record = records.rbegin(); record != records.rend(); ++record) AddDeleted(record->get());
}

// ---- Rights ---------------------------------------------------------------------------------

bool TDataRecords::CheckRightSilent(const std::string& right, bool ignoreUnknownRights) {
  // With security disabled the class is not asked at all; the same holds for the other checks
  // below.
  return DisableSecurity() || fDataClass->CheckRightSilent(right, ignoreUnknownRights);
}

bool TDataRecords::CheckRight(const std::string& right, bool ignoreUnknownRights) {
  return DisableSecurity() || fDataClass->CheckRight(right, ignoreUnknownRights);
}

bool TDataRecords::CheckAnyRight(const std::string& rights, bool ignoreUnknownRights) {
  return DisableSecurity() || fDataClass->CheckAnyRight(rights, ignoreUnknownRights);
}

bool TDataRecords::CheckAnyRight(const std::vector<std::string>& rights, bool ignoreUnknownRights) {
  // Turned into one rights string so that both overloads go through the same check.
  return CheckAnyRight(TRights::FromArray(rights).ToString(), ignoreUnknownRights);
}

// ---- Transactions ---------------------------------------------------------------------------

RefPtr<ITransaction> TDataRecords::GetTransaction() {
  // The master may depend on a master in turn, so the question climbs until a record or list
  // answers with its own transaction.
  if (IsMasterDependent())
    if (TDataRecord* master = GetMasterRecord()) return master->GetTransaction();
  return fTransaction;
}

int64_t TDataRecords::TransactionID() {
  RefPtr<ITransaction> t = GetTransaction();
  // 0 stands for no transaction.
  return t ? t->ID() : 0;
}

RefPtr<ITransaction> TDataRecords::StartTransaction() {
  // Nothing is started while a transaction is already in force here or at the master, nor for a
  // memory class.
  if (!GetTransaction() && !fDataClass->IsMemoryClass())
    StartOwnTransaction(*fRecordSession, fTransaction, fTransactionOwner);
  return fTransaction;
}

void TDataRecords::CommitTransaction() {
  // Commit and rollback differ only in the flag; both pass the owner flag and the noted changes,
  // so that the deletes set aside by ApplyChanges can be settled.
  if (!fDataClass->IsMemoryClass()) EndOwnTransaction(fTransaction, fTransactionOwner, true, fTransactionChanges);
}

void TDataRecords::RollbackTransaction() {
  if (!fDataClass->IsMemoryClass()) EndOwnTransaction(fTransaction, fTransactionOwner, false, fTransactionChanges);
}

void TDataRecords::SetTransaction(ITransaction* value) {
  // Ignored while a transaction is in force, the master's included. The owner flag is not touched,
  // so setting a transaction does not make the list its owner.
  if (!GetTransaction()) fTransaction = value;
}

}  // namespace velmoran
