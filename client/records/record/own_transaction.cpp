#include "client/records/record/own_transaction.h"

#include "common/contracts/transaction_contract.h"

namespace velmoran {

void StartOwnTransaction(TRecordSession& session, RefPtr<ITransaction>& transaction, bool& owner) {
  RefPtr<ITransaction> started = session.AcquireTransaction();
  started->Start();
  transaction = started;
  owner = true;
}

void EndOwnTransaction(RefPtr<ITransaction>& transaction, bool& owner, bool commit) {
  if (!transaction || !owner) return;
  if (commit)
    transaction->Commit();
  else
    transaction->Rollback();
  owner = false;
  transaction = nullptr;
}

}  // namespace velmoran
