// The transaction of the script transaction scopes.
#include "client/session/session.h"

namespace velmoran {

RefPtr<ITransaction> TSession::ScopeTransaction() const {
  std::lock_guard<std::mutex> guard(fScopeTransactionLock);
  return fScopeTransaction;
}

RefPtr<ITransaction> TSession::AcquireScopeTransaction() {
  std::lock_guard<std::mutex> guard(fScopeTransactionLock);
  if (!fScopeTransaction) fScopeTransaction = fOp->AcquireTransaction();
  return fScopeTransaction;
}

}  // namespace velmoran
