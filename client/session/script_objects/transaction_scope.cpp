/*
 * Ties a script's transaction scope to one start of the session's shared transaction. Open starts
 * the transaction and only then makes the scope, so a scope in hand stands for a start still to be
 * ended. Commit, Rollback or the destructor ends it, and a non-null fTransaction is the sole mark
 * that this is still due.
 */
#include "client/session/script_objects/transaction_scope.h"

#include <exception>
#include <utility>

#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "common/contracts/session_contract.h"
#include "common/services/log.h"
#include "common/services/log_warning.h"

namespace velmoran {

TTransactionScopeJS* TTransactionScopeJS::Open(TSessionCachesAndSettings& session) {
  RefPtr<ITransaction> transaction = session.AcquireScopeTransaction();
  transaction->Start();
  return New<TTransactionScopeJS>(std::move(transaction), RefPtr<ISession>(session.LoginState().op()));
}

TTransactionScopeJS::TTransactionScopeJS(RefPtr<ITransaction> transaction, RefPtr<ISession> communication)
    : fTransaction(std::move(transaction)), fCommunication(std::move(communication)) {}

TTransactionScopeJS::~TTransactionScopeJS() {
  if (!fTransaction) return;
  // Never raises: the scope may go while the engine collects its script object.
  try {
    LogWarning("a TransactionScope was neither committed nor rolled back; its transaction " + fTransaction->Name() +
               " is committed now.");
    fTransaction->Commit();
  } catch (const std::exception& e) {
    // Logging may raise as well, and an exception that leaves a destructor ends the program.
    try {
      Log().LogError("The commit of an abandoned TransactionScope failed", e.what());
    } catch (...) {
    }
  } catch (...) {
  }
}

void TTransactionScopeJS::Commit() {
  if (!fTransaction) return;
  fTransaction->Commit();
  // Reached only when Commit returned: after a raise the scope can still be rolled back, or its
  // destructor tries the commit again.
  fTransaction = nullptr;
}

void TTransactionScopeJS::Rollback() {
  if (!fTransaction) return;
  fTransaction->Rollback();
  fTransaction = nullptr;
}

}  // namespace velmoran
