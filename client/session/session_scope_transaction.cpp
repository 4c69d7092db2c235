// The transaction of the script transaction scopes.
#include "client/session/session.h"

namespace velmoran {

RefPtr<ITransaction> TSession::ScopeTransaction() const {
  TMutexLock guard(fScopeTransactionLock);
  return fScopeTransaction;
}

RefPtr<ITransaction> TSession::AcquireScopeTransaction() {
  TMutexLock guard(fScopeTransactionLock);
  if (!fScopeTransaction) fScopeTransaction = fOp->AcquireTransaction();
  return fScopeTransaction;
}

}  // namespace velmoran
