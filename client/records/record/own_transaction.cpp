/*
 * Starts and ends a holder's own transaction and reports the outcome to the lists that deleted
 * records in it. They are collected by Add while it runs, and EndOwnTransaction passes them the
 * result through End.
 */
#include "client/records/record/own_transaction.h"

#include <algorithm>

#include "common/contracts/transaction_contract.h"

namespace velmoran {

void TTransactionDeletes::Add(IDataRecordList* list) {
  if (!list) return;
  if (list == fHolder) {
    fHolderDeleted = true;
    return;
  }
  if (std::none_of(fLists.begin(), fLists.end(), [&](const RefPtr<IDataRecordList>& l) { return l.get() == list; }))
    fLists.emplace_back(list);
}

void TTransactionDeletes::End(bool committed) {
  // Emptied before the lists are told, so one added during TransactionEnded cannot disturb the
  // loop.
  std::vector<RefPtr<IDataRecordList>> lists;
  lists.swap(fLists);
  if (fHolderDeleted) {
    fHolderDeleted = false;
    fHolder->TransactionEnded(committed);
  }
  for (const RefPtr<IDataRecordList>& list : lists) list->TransactionEnded(committed);
}

void StartOwnTransaction(TRecordSession& session, RefPtr<ITransaction>& transaction, bool& owner) {
  RefPtr<ITransaction> started = session.AcquireTransaction();
  started->Start();
  transaction = started;
  owner = true;
}

void EndOwnTransaction(RefPtr<ITransaction>& transaction, bool& owner, bool commit, TTransactionDeletes& deletes) {
  if (!transaction || !owner) return;
  if (commit) {
    // A failed commit throws here with the transaction still owned and the lists untold, so a
    // rollback can follow.
    transaction->Commit();
  } else {
    try {
      transaction->Rollback();
    } catch (...) {
      deletes.End(false);
      throw;
    }
  }
  deletes.End(commit);
  owner = false;
  transaction = nullptr;
}

}  // namespace velmoran
