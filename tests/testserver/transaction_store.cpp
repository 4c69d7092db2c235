/*
 * Keeps a list of undo steps for each open transaction id: other stores add to it through
 * OnRollback, a commit drops it unused and a rollback runs it.
 */
#include "testserver/transaction_store.h"

#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

StoreAnswer NotOpen(int64_t tid) { return StoreError("Transaction " + std::to_string(tid) + " is not open"); }

}  // namespace

bool TransactionStore::Serves(const RequestRecord& request) const {
  return request.path == "/transaction/start" || request.path == "/transaction/commit" ||
         request.path == "/transaction/rollback";
}

StoreAnswer TransactionStore::Answer(const RequestRecord& request, const StoreContext&) {
  StoreAnswer answer;
  if (request.path == "/transaction/start") {
    // Incrementing first makes the first id 1, so 0 stays free to mean no transaction.
    const int64_t id = ++fLastID;
    // The bare subscript inserts an empty list, which marks the id as open.
    fOpen[id];
    fLog.push_back("start " + std::to_string(id));
    answer.results = TestServer::Result("transactionId", std::to_string(id));
    return answer;
  }
  const bool commit = request.path == "/transaction/commit";
  auto open = fOpen.find(request.tid);
  if (open == fOpen.end()) return NotOpen(request.tid);
  // A step must not call OnRollback for this tid: growing the list would invalidate the iterators.
  if (!commit)
    for (auto undo = open->second.rbegin(); undo != open->second.rend(); ++undo) (*undo)();
  fOpen.erase(open);
  fLog.push_back(std::string(commit ? "commit " : "rollback ") + std::to_string(request.tid));
  return answer;
}

std::optional<StoreAnswer> TransactionStore::Check(int64_t tid) const {
  if (tid == 0 || fOpen.count(tid)) return std::nullopt;
  return NotOpen(tid);
}

void TransactionStore::OnRollback(int64_t tid, std::function<void()> undo) {
  const auto open = fOpen.find(tid);
  // Without an open entry the step is dropped silently, so call Check before changing data.
  if (open != fOpen.end()) open->second.push_back(std::move(undo));
}

}  // namespace velmoran::testserver
