// TTransactionScopeJS: the native side of the script class TransactionScope. A scope holds
// one reference to its session's scope transaction (TSessionCachesAndSettings::ScopeTransaction), which it has
// started; commit and rollback end that start and let go of the transaction, and a second
// call does nothing. The scopes of one session share the one transaction: each start nests
// (common/contracts/transaction_nesting.h), so the server sees one start and one commit for
// scopes opened inside each other.
//
// A scope freed while it still holds its transaction (a script that never called commit or
// rollback) commits it, as scripts rely on, and logs a warning that names the transaction;
// a failure of that commit is logged too, never raised.
//
// The scope also keeps the communication session whose transaction it holds: a transaction
// counts on its communication session (communication/transaction.h), and a scope may outlive
// the script session (a Session object of a script) it was opened in.
//
// Threads: the engine's thread.
#pragma once

#include "common/base/smart_pointer.h"
#include "common/base/v8_object.h"

namespace velmoran {

class ISession;
class ITransaction;
class TSessionCachesAndSettings;

class TTransactionScopeJS : public Tv8Object {
public:
  // Acquires the session's scope transaction when it has none (the session keeps it, also
  // when the start fails), starts it and answers a new scope holding it; a failed start
  // raises and makes no scope.
  static TTransactionScopeJS* Open(TSessionCachesAndSettings& session);
  // A scope holding a started transaction of the communication session.
  TTransactionScopeJS(RefPtr<ITransaction> transaction, RefPtr<ISession> communication);
  ~TTransactionScopeJS() override;

  // Commit or Rollback of the transaction, which the scope then lets go; nothing when it
  // holds none. A failure raises and leaves the transaction held.
  void Commit();
  void Rollback();
  // The transaction held, null after commit or rollback.
  ITransaction* Transaction() const noexcept { return fTransaction.get(); }

private:
  RefPtr<ITransaction> fTransaction;
  RefPtr<ISession> fCommunication;  // keeps the transaction's communication session alive
};

}  // namespace velmoran
