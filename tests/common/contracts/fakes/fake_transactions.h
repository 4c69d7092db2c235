// In-memory transactions for tests: a recording server, the session's open-transactions
// list and a transaction that follows the nesting rules against that server.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/query/schema_interfaces.h"
#include "common/base/interfaced_object.h"
#include "common/contracts/transaction_contract.h"
#include "common/contracts/transaction_list.h"
#include "common/contracts/transaction_nesting.h"
#include "common/query/query_interfaces.h"  // IQuery, handed out by Query()
#include "support/transaction_without_work.h"

namespace velmoran {
class ISession;
}

namespace velmoran::fakes {

// The server side of transactions: hands out identifiers from 1 up and records every
// request as "start <id>", "commit <id>" or "rollback <id>". Thread-safe.
class TFakeTransactionServer {
public:
  int64_t Start();
  void Commit(int64_t id);
  void Rollback(int64_t id);

  // The next request raises EInOutError "server unavailable" and is not recorded.
  void FailNextRequest();
  std::vector<std::string> Calls() const;

private:
  void Request(const std::string& call);

  mutable std::mutex fLock;  // guards every field below
  int64_t fNextID = 1;
  bool fFailNext = false;
  std::vector<std::string> fCalls;
};

// The list of open transactions is the shared one.
using TFakeTransactions = TTransactions;

// A transaction of a fake session. The SQL operations go to the session's ExecuteSQL and
// ExecuteSQLProcedure; Query and Schema give empty references (no query model here).
class TFakeTransaction : public test::TTransactionWithoutWork {
public:
  // Neither pointer is counted: the session outlives its transactions in tests.
  TFakeTransaction(TFakeTransactionServer* server, ITransactions* open, ISession* session)
      : fServer(server), fOpen(open), fSession(session) {}

  int64_t ID() override { return fID.load(); }
  std::string Name() override { return std::to_string(fID.load()); }
  bool InTransaction() override { return fNesting.InTransaction(); }
  void Start() override;
  void Commit() override;
  void Rollback() override;

  RefPtr<IData> ExecuteProcedure(const TStorageArray& storages, const std::string& procedureName,
                                 IParameters* parameters) override;
  RefPtr<IData> ExecuteProcedure(const TStorageArray& storages, const std::string& procedureName,
                                 const std::vector<TParameterRec>& parameters) override;
  RefPtr<IData> ExecuteSQL(const TStorageArray& storages, const std::string& sql,
                           IParameters* parameters) override;
  RefPtr<IData> ExecuteSQL(const TStorageArray& storages, const std::string& sql,
                           const std::vector<TParameterRec>& parameters) override;

private:
  void Leave() { fOpen->Remove(this); }

  TFakeTransactionServer* fServer;
  ITransactions* fOpen;
  ISession* fSession;
  TTransactionNesting fNesting;
  std::atomic<int64_t> fID{0};  // read by other threads through ITransactions::GetByID
};

}  // namespace velmoran::fakes
