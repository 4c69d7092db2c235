// The nesting rules shared by every ITransaction implementation.
//
//  - Start at level 0 runs the server start (which obtains the identifier and enlists the
//    transaction in the session's open transactions); the level becomes 1 only when that
//    succeeded. Start at a higher level only adds 1.
//  - Commit and Rollback lower the level first. Only when it was 1 do they reach the
//    server, and then the transaction always leaves the open transactions, also when the
//    server request fails (it is no longer started either way).
//  - An inner Rollback marks the transaction rollback-only. The outermost Commit of such
//    a transaction rolls back on the server and raises ETransactionRolledBack, so work an
//    inner level rolled back is never committed. The mark ends with the outermost level.
//  - The level never drops below 0: Commit of a transaction that is not started raises
//    ETransactionNotStarted (it would otherwise report a commit that never happened);
//    Rollback of one that is not started does nothing, so an error handler may always
//    call it.
//
// Threads: a transaction is used by one caller at a time.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/exception.h"

namespace velmoran {

// The outermost Commit found the transaction marked rollback-only by an inner Rollback;
// the transaction was rolled back on the server instead.
VELMORAN_EXCEPTION_CLASS(ETransactionRolledBack, Exception);
// Commit of a transaction that is not started.
VELMORAN_EXCEPTION_CLASS(ETransactionNotStarted, Exception);

class TTransactionNesting {
public:
  using TStep = std::function<void()>;

  int32_t Level() const noexcept { return fLevel; }
  bool InTransaction() const noexcept { return fLevel > 0; }
  bool RollbackOnly() const noexcept { return fRollbackOnly; }

  void Start(const TStep& serverStart);
  // leave takes the transaction off the session's open transactions.
  void Commit(const TStep& serverCommit, const TStep& serverRollback, const TStep& leave);
  void Rollback(const TStep& serverRollback, const TStep& leave);

private:
  void EndOutermost(const TStep& serverEnd, const TStep& leave);

  int32_t fLevel = 0;
  bool fRollbackOnly = false;
};

}  // namespace velmoran
