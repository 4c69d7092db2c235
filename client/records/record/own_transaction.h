// The transaction that a record or a record list starts for itself. Its holder keeps the
// transaction and an owner flag: a borrowed transaction (given to the holder) is never
// ended by it, an own one is ended by it exactly once.
#pragma once

#include "client/records/contracts/record_session.h"

namespace velmoran {

// Acquires a transaction of the session and starts it. The holder keeps it, as its owner,
// only once the server started it: a refused start leaves no transaction behind, so the
// next attempt starts one again instead of sending requests into a transaction the server
// does not know.
void StartOwnTransaction(TRecordSession& session, RefPtr<ITransaction>& transaction, bool& owner);

// Commits (or rolls back) an own transaction and drops it; nothing for none or a borrowed
// one.
void EndOwnTransaction(RefPtr<ITransaction>& transaction, bool& owner, bool commit);

}  // namespace velmoran
