/*
 * Counts nested starts of a transaction and runs the caller's server steps only at the outermost
 * level. Start, Start, Rollback, Commit passes through levels 1, 2, 1 and 0, and that last call
 * runs serverRollback and throws.
 */
#include "common/contracts/transaction_nesting.h"

namespace velmoran {

void TTransactionNesting::Start(const TStep& serverStart) {
  if (fLevel == 0) {
    fRollbackOnly = false;
    serverStart();
  }
  ++fLevel;
}

void TTransactionNesting::EndOutermost(const TStep& serverEnd, const TStep& leave) {
  // Reset before serverEnd runs, so a Rollback after a failed end finds level 0 and returns at
  // once.
  fLevel = 0;
  fRollbackOnly = false;
  try {
    serverEnd();
  } catch (...) {
    leave();
    throw;
  }
  leave();
}

void TTransactionNesting::Commit(const TStep& serverCommit, const TStep& serverRollback,
                                 const TStep& leave) {
  if (fLevel <= 0)
    throw ETransactionNotStarted("Cannot commit: the transaction has not been started");
  if (fLevel > 1) {
    --fLevel;
    return;
  }
  if (fRollbackOnly) {
    // If serverRollback throws, its error reaches the caller in place of ETransactionRolledBack.
    EndOutermost(serverRollback, leave);
    throw ETransactionRolledBack(
        "The transaction was rolled back instead of committed, because an inner part of it "
        "was rolled back");
  }
  EndOutermost(serverCommit, leave);
}

void TTransactionNesting::Rollback(const TStep& serverRollback, const TStep& leave) {
  if (fLevel <= 0) return;
  if (fLevel > 1) {
    --fLevel;
    fRollbackOnly = true;
    return;
  }
  EndOutermost(serverRollback, leave);
}

}  // namespace velmoran
