/*
 * Lets a record or list take back its local state when a transaction it started itself is rolled
 * back. StartOwnTransaction hands over a started transaction and sets the owner flag; Add and
 * AddSaving then gather lists and record snapshots, and EndOwnTransaction finishes the transaction
 * before End passes the outcome on. AddSaving has to run before the save, since it copies the
 * status, changed flags and old values the record holds at that moment.
 */
#include "client/records/core/own_transaction.h"

#include <algorithm>

#include "client/records/contracts/data_record_list.h"
#include "client/records/contracts/record_session.h"
#include "common/contracts/transaction_contract.h"

namespace velmoran {

TTransactionChanges::TTransactionChanges(IDataRecordList* holder) : fHolderList(holder) {}
TTransactionChanges::TTransactionChanges(TRecord* holder) : fHolderRecord(holder) {}
TTransactionChanges::~TTransactionChanges() = default;

void TTransactionChanges::Add(IDataRecordList* list) {
  if (!list) return;
  // The holder is only flagged, because an entry in fLists would be a counted reference to the
  // object that holds this keeper.
  if (list == fHolderList) {
    fHolderDeleted = true;
    return;
  }
  if (std::none_of(fLists.begin(), fLists.end(), [&](const RefPtr<IDataRecordList>& l) { return l.get() == list; }))
    fLists.emplace_back(list);
}

void TTransactionChanges::AddSaving(TRecord* record) {
  if (!record) return;
  auto kept = std::find_if(fRecords.begin(), fRecords.end(), [&](const TUnsaved& u) { return u.record == record; });
  if (kept == fRecords.end()) {
    TUnsaved unsaved{record, record == fHolderRecord ? nullptr : RefPtr<TRecord>(record), record->Status(), {},
                     record->OldValues()};
    for (int32_t k = 0; k < record->FieldCount(); ++k) unsaved.changed.push_back(record->GetValueIsChangedByIndex(k));
    fRecords.push_back(std::move(unsaved));
    return;
  }
  // Saved before in this transaction: what the server has not kept since the start. A field
  // first changed since then held, before its change, what it held before the transaction.
  if (kept->status != usNew && kept->status != usModified) kept->status = record->Status();
  const std::vector<Variant>& oldValues = record->OldValues();
  for (int32_t k = 0; k < record->FieldCount() && static_cast<size_t>(k) < kept->changed.size(); ++k) {
    const auto slot = static_cast<size_t>(k);
    // Flags already kept win over newer ones: with kept flags {true, false} and current flags
    // {false, true}, the result is {true, true}; slot 0 keeps its first old value and slot 1 takes
    // the current one.
    if (!record->GetValueIsChangedByIndex(k) || kept->changed[slot]) continue;
    kept->changed[slot] = true;
    if (slot < kept->oldValues.size() && slot < oldValues.size()) kept->oldValues[slot] = oldValues[slot];
  }
}

void TTransactionChanges::Restore(const TUnsaved& unsaved) {
  TRecord& record = *unsaved.record;
  if (unsaved.status != usNew && unsaved.status != usModified) return;
  // A record deleted since stays deleted: its delete has its own road.
  if (record.Status() == usDeleted || record.Status() == usNewDeleted) return;
  // Flags are only switched on here, so a field edited after the save stays marked as changed.
  for (int32_t k = 0; k < record.FieldCount() && static_cast<size_t>(k) < unsaved.changed.size(); ++k)
    if (unsaved.changed[static_cast<size_t>(k)]) record.SetValueIsChangedByIndex(k, true);
  record.PutBackOldValues(unsaved.oldValues);
  record.SetStatus(unsaved.status);
}

void TTransactionChanges::End(bool committed) {
  // Both containers are emptied before the first callback, so anything added during the callbacks
  // goes into the fresh members, not into the vectors being walked.
  std::vector<RefPtr<IDataRecordList>> lists;
  lists.swap(fLists);
  std::vector<TUnsaved> records;
  records.swap(fRecords);
  if (fHolderDeleted) {
    fHolderDeleted = false;
    fHolderList->TransactionEnded(committed);
  }
  for (const RefPtr<IDataRecordList>& list : lists) list->TransactionEnded(committed);
  if (!committed)
    for (const TUnsaved& unsaved : records) Restore(unsaved);
}

void StartOwnTransaction(TRecordSession& session, RefPtr<ITransaction>& transaction, bool& owner) {
  RefPtr<ITransaction> started = session.op()->AcquireTransaction();
  started->Start();
  transaction = started;
  owner = true;
}

void EndOwnTransaction(RefPtr<ITransaction>& transaction, bool& owner, bool commit, TTransactionChanges& changes) {
  if (!transaction || !owner) return;
  if (commit) {
    // If Commit raises, nothing below runs: the transaction, the owner flag and the kept changes
    // remain, so a rollback can still follow.
    transaction->Commit();
  } else {
    try {
      transaction->Rollback();
    } catch (...) {
      changes.End(false);
      throw;
    }
  }
  changes.End(commit);
  owner = false;
  transaction = nullptr;
}

}  // namespace velmoran
