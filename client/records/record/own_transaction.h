// The transaction that a record or a record list starts for itself. Its holder keeps the
// transaction and an owner flag: a borrowed transaction (given to the holder) is never
// ended by it, an own one is ended by it exactly once.
//
// A detail list deletes its deleted records on the server inside the transaction of its
// master (or its own). When that transaction is one that a record or list started itself,
// the holder keeps the lists that did so (TTransactionDeletes), and tells them how it
// ended: on its commit the deletes are done; on its rollback the server takes them back,
// and so the lists take their records back into their deleted records, to be deleted
// again by the next save. A borrowed transaction ends out of the lists' sight: deletes
// made in it count as done at once.
#pragma once

#include <vector>

#include "client/records/contracts/data_record_list.h"
#include "client/records/contracts/record_session.h"

namespace velmoran {

class TTransactionDeletes {
public:
  // holder: the list that holds the keeper, if a list does; it is told without being
  // counted, so that it does not keep itself alive.
  explicit TTransactionDeletes(IDataRecordList* holder = nullptr) : fHolder(holder) {}
  TTransactionDeletes(const TTransactionDeletes&) = delete;
  TTransactionDeletes& operator=(const TTransactionDeletes&) = delete;

  // The list deleted records in the transaction (each list is kept once).
  void Add(IDataRecordList* list);
  // Tells every list kept how the transaction ended, then forgets them.
  void End(bool committed);

private:
  IDataRecordList* fHolder;  // not counted
  bool fHolderDeleted = false;
  std::vector<RefPtr<IDataRecordList>> fLists;
};

// Acquires a transaction of the session and starts it. The holder keeps it, as its owner,
// only once the server started it: a refused start leaves no transaction behind, so the
// next attempt starts one again instead of sending requests into a transaction the server
// does not know.
void StartOwnTransaction(TRecordSession& session, RefPtr<ITransaction>& transaction, bool& owner);

// Commits (or rolls back) an own transaction and drops it, and tells the lists that
// deleted records in it; nothing for none or a borrowed one. A rollback counts as one
// also when the server refuses it: nothing of the transaction was committed.
void EndOwnTransaction(RefPtr<ITransaction>& transaction, bool& owner, bool commit, TTransactionDeletes& deletes);

}  // namespace velmoran
