// The script class TransactionScope over TTransactionScopeJS (client/session/script_objects/transaction_scope.h):
// `new TransactionScope()` starts the current session's scope transaction; `commit()` and
// `rollback()` end it.
//
// Threads: the engine's thread.
#pragma once

namespace velmoran {

class Tv8Engine;

void RegisterTransactionScopeChain(Tv8Engine& engine);

}  // namespace velmoran
