/*
 * Simulates the server side of transactions and the transactions that talk to it. A transaction
 * hands its server requests as callbacks to a nesting object, which decides when they run, so not
 * every Start or Commit has to reach the server. The server numbers and records the requests under
 * its own lock. SQL takes another path: it goes to the session together with the transaction's own
 * pointer.
 */
#include "common/contracts/fakes/fake_transactions.h"

#include "common/model/parameters.h"
#include "common/contracts/session_contract.h"

namespace velmoran::fakes {

void TFakeTransactionServer::Request(const std::string& call) {
  std::lock_guard<std::mutex> guard(fLock);
  // The failure is used up before the throw, so a retry gets through. The failed request leaves no
  // entry in fCalls.
  if (fFailNext) {
    fFailNext = false;
    throw EInOutError("server unavailable");
  }
  fCalls.push_back(call);
}

// Start does not go through Request because the number must be taken and recorded under one lock.
// A failed start uses up no number: after "start 1" and one failure, the next success is "start
// 2".
int64_t TFakeTransactionServer::Start() {
  std::lock_guard<std::mutex> guard(fLock);
  if (fFailNext) {
    fFailNext = false;
    throw EInOutError("server unavailable");
  }
  const int64_t id = fNextID++;
  fCalls.push_back("start " + std::to_string(id));
  return id;
}

void TFakeTransactionServer::Commit(int64_t id) { Request("commit " + std::to_string(id)); }
void TFakeTransactionServer::Rollback(int64_t id) { Request("rollback " + std::to_string(id)); }

void TFakeTransactionServer::FailNextRequest() {
  std::lock_guard<std::mutex> guard(fLock);
  fFailNext = true;
}

std::vector<std::string> TFakeTransactionServer::Calls() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fCalls;
}

void TFakeTransaction::Start() {
  fNesting.Start([this] {
    // The server is asked first. If it throws, fID keeps its old value and the transaction does
    // not enter the open list.
    fID.store(fServer->Start());
    fOpen->Append(this);
  });
}

void TFakeTransaction::Commit() {
  // The nesting object receives all three steps and picks the ones to run. Each callback reads fID
  // when it runs, so it names the identifier stored by the latest server start.
  fNesting.Commit([this] { fServer->Commit(fID.load()); }, [this] { fServer->Rollback(fID.load()); },
                  [this] { Leave(); });
}

void TFakeTransaction::Rollback() {
  fNesting.Rollback([this] { fServer->Rollback(fID.load()); }, [this] { Leave(); });
}

namespace {
RefPtr<IParameters> PairsToParameters(const std::vector<TParameterRec>& pairs) {
  RefPtr<IParameters> params(New<TParameters>());
  for (const TParameterRec& p : pairs) params->Add(p.Name, p.Value, false);
  return params;
}
}  // namespace

RefPtr<IData> TFakeTransaction::ExecuteProcedure(const TStorageArray& storages, const std::string& procedureName,
                                                 IParameters* parameters) {
  return fSession->ExecuteSQLProcedure(this, storages, procedureName, parameters);
}

RefPtr<IData> TFakeTransaction::ExecuteProcedure(const TStorageArray& storages, const std::string& procedureName,
                                                 const std::vector<TParameterRec>& parameters) {
  RefPtr<IParameters> params = PairsToParameters(parameters);
  // The local RefPtr holds the converted parameters until the call returns.
  return ExecuteProcedure(storages, procedureName, params.get());
}

RefPtr<IData> TFakeTransaction::ExecuteSQL(const TStorageArray& storages, const std::string& sql,
                                           IParameters* parameters) {
  return fSession->ExecuteSQL(this, storages, sql, parameters);
}

RefPtr<IData> TFakeTransaction::ExecuteSQL(const TStorageArray& storages, const std::string& sql,
                                           const std::vector<TParameterRec>& parameters) {
  RefPtr<IParameters> params = PairsToParameters(parameters);
  return ExecuteSQL(storages, sql, params.get());
}

}  // namespace velmoran::fakes
