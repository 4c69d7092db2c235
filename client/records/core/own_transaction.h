// The transaction that a record or a record list starts for itself. Its holder keeps the
// transaction and an owner flag: a borrowed transaction (given to the holder) is never
// ended by it, an own one is ended by it exactly once.
//
// What is written to the server inside such a transaction counts as done only once it
// commits. So the holder keeps what its rollback must give back (TTransactionChanges):
// the records saved in it, with their status and changed flags from before their first
// save in it, and the detail lists that deleted records in it. On the commit it forgets
// them; on the rollback the records become new or modified again and the lists take
// their records back into their deleted records, so that the next save sends them again.
// A borrowed transaction ends out of the holder's sight: what is written in it counts as
// done at once.
//
// Threads: one thread at a time, as the records and lists it holds.
#pragma once

#include <vector>

#include "common/model/record.h"

namespace velmoran {

class IDataRecordList;
class ITransaction;
class TRecordSession;

class TTransactionChanges {
public:
  // holder: the list or record that holds the keeper; it is kept without being counted,
  // so that it does not keep itself alive.
  explicit TTransactionChanges(IDataRecordList* holder);
  explicit TTransactionChanges(TRecord* holder);
  ~TTransactionChanges();
  TTransactionChanges(const TTransactionChanges&) = delete;
  TTransactionChanges& operator=(const TTransactionChanges&) = delete;

  // The list deleted records in the transaction (each list is kept once).
  void Add(IDataRecordList* list);
  // The record is about to be saved in the transaction: keeps its status, changed flags and
  // old values as they are now. Saved again in the same transaction, it keeps those of before
  // its first save, with the fields changed since added.
  void AddSaving(TRecord* record);
  // Tells every list kept how the transaction ended and, on a rollback, gives every record
  // kept its unsaved state back; then forgets them.
  void End(bool committed);

private:
  struct TUnsaved {
    TRecord* record;       // the record; held below unless it is the holder
    RefPtr<TRecord> held;
    TRecordStatus status;  // before its first save in the transaction
    std::vector<bool> changed;
    std::vector<Variant> oldValues;  // what the changed fields held before the transaction
  };
  static void Restore(const TUnsaved& unsaved);

  IDataRecordList* fHolderList = nullptr;  // not counted
  TRecord* fHolderRecord = nullptr;        // not counted
  bool fHolderDeleted = false;
  std::vector<RefPtr<IDataRecordList>> fLists;
  std::vector<TUnsaved> fRecords;
};

// Acquires a transaction of the session and starts it. The holder keeps it, as its owner,
// only once the server started it: a refused start leaves no transaction behind, so the
// next attempt starts one again instead of sending requests into a transaction the server
// does not know.
void StartOwnTransaction(TRecordSession& session, RefPtr<ITransaction>& transaction, bool& owner);

// Commits (or rolls back) an own transaction and drops it, and ends its keeper of changes
// (TTransactionChanges::End); nothing for none or a borrowed one. A rollback counts as one
// also when the server refuses it: nothing of the transaction was committed.
void EndOwnTransaction(RefPtr<ITransaction>& transaction, bool& owner, bool commit, TTransactionChanges& changes);

}  // namespace velmoran
