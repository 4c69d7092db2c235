// The test server's transactions:
//  - "/transaction/start" opens a transaction under a new id (1, 2, ...) and answers it as
//    "transactionId"; "/transaction/commit" and "/transaction/rollback" end the
//    transaction of the request's "tid" (a rollback carries out its undo steps, the last
//    one first); ending a transaction that is not open is an error.
// The stores that change something within a transaction check its "tid" with Check and
// add the steps that undo their changes with OnRollback.
// Not synchronised: the server calls it under its own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testserver/store.h"

namespace velmoran::testserver {

class TransactionStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;

  // The error for a `tid` that names no open transaction; nothing for 0 (no transaction)
  // and an open one.
  std::optional<StoreAnswer> Check(int64_t tid) const;
  // A step that a rollback of `tid` carries out, in reverse order with the other steps;
  // nothing for tid 0 or a transaction that is not open.
  void OnRollback(int64_t tid, std::function<void()> undo);
  // The transactions started and ended, as "start <id>", "commit <id>" and
  // "rollback <id>" in the order they were carried out; failed requests are not listed.
  std::vector<std::string> Log() const { return fLog; }

private:
  std::map<int64_t, std::vector<std::function<void()>>> fOpen;  // open transactions with their undo steps
  int64_t fLastID = 0;
  std::vector<std::string> fLog;
};

}  // namespace velmoran::testserver
