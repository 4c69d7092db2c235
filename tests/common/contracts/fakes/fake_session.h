// A recording fake of the session contract for tests. Transactions follow the nesting
// rules against an in-memory server (fakes/fake_transactions.h); ExecuteSQL and
// ExecuteSQLProcedure record what reached them; the event dispatcher delivers server
// messages to its subscribers; every other operation (the stub base's, support/session_stub.h)
// records its name in Calls() and returns an empty result.
//
// Thread-safe where the contract says so: transactions, the recordings and Calls().
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/query/schema_interfaces.h"
#include "common/model/condition.h"
#include "common/model/file_transfer.h"
#include "common/base/interfaced_object.h"
#include "common/model/named_properties.h"
#include "common/model/parameters.h"
#include "common/model/record_lock_info.h"
#include "common/model/server_message.h"
#include "common/contracts/session_contract.h"
#include "common/contracts/session_grantee.h"
#include "common/model/sorting.h"
#include "common/model/user_statistics.h"
#include "common/contracts/fakes/fake_transactions.h"
#include "support/session_stub.h"

namespace velmoran::fakes {

// What reached ExecuteSQL or ExecuteSQLProcedure.
struct TSQLCall {
  std::string Kind;  // "sql" or "procedure"
  ITransaction* Transaction = nullptr;
  std::string Text;
  bool HasParams = false;
  std::vector<std::pair<std::string, Variant>> Params;
};

// Delivers server messages to the subscribers that answer IOnServerMessage, in the order
// of subscription. The session pointer is not counted (the session owns the dispatcher).
class TFakeSessionEventDispatcher : public TInterfacedObject, public virtual ISessionEventDispatcher {
public:
  explicit TFakeSessionEventDispatcher(ISession* session) : fSession(session) {}
  void Subscribe(IInterface* subscriber) override;
  void Unsubscribe(IInterface* subscriber) override;
  void DoServerMessage(IServerMessage* message) override;

private:
  ISession* fSession;
  std::mutex fLock;  // guards fSubscribers
  std::vector<RefPtr<IInterface>> fSubscribers;
};

class TFakeSession : public test::TSessionStub, public TSessionGranteeView {
public:
  TFakeSession();

  // Test controls. A login answers with loginSessionID and the grantee info.
  void SetLoginAnswer(int64_t loginSessionID, const TSessionGranteeInfo& info);
  TFakeTransactionServer& Server() noexcept { return fServer; }
  std::vector<std::string> Calls() const;
  TSQLCall LastSQL() const;

  int64_t ID() override { return fID; }
  int64_t CreatedAt() override { return fCreatedAt; }
  RefPtr<ITransactions> Transactions() override { return fTransactions; }
  RefPtr<ITransaction> AcquireTransaction() override;
  RefPtr<ISessionDiagnostics> GetDiagnostics() override { return fDiagnostics; }
  void SetDiagnostics(ISessionDiagnostics* observer) override { fDiagnostics = observer; }
  RefPtr<IData> ExecuteSQL(ITransaction* transaction, const TStorageArray& storages, const std::string& sql,
                           IParameters* parameters) override;
  RefPtr<IData> ExecuteSQLProcedure(ITransaction* transaction, const TStorageArray& storages,
                                    const std::string& procedureName, IParameters* parameters) override;
  RefPtr<ISessionEventDispatcher> GetEventDispatcher() override { return fDispatcher; }
  RefPtr<ISessionGrantee> Grantee() override { return RefPtr<ISessionGrantee>(this); }
  // Records the call; answers with the login answer (the rows stay empty).
  TDataArray GranteeLogin(const std::string& system, const std::string& userName, const std::string& password,
                          const std::string& computerName, const std::string& computerID,
                          const std::string& applicationType) override;

protected:
  // Every operation not answered above is recorded and answers an empty result.
  void Unimplemented(const char* operation) override { Record(operation); }

private:
  void Record(const std::string& call);
  void RecordSQL(const char* kind, ITransaction* transaction, const std::string& text, IParameters* parameters);

  std::atomic<int64_t> fID{0};
  int64_t fLoginSessionID = 4711;
  TSessionGranteeInfo fLoginInfo;
  int64_t fCreatedAt = 0;
  TFakeTransactionServer fServer;
  RefPtr<ITransactions> fTransactions;
  RefPtr<ISessionDiagnostics> fDiagnostics;
  RefPtr<ISessionEventDispatcher> fDispatcher;
  mutable std::mutex fLock;  // guards fCalls and fLastSQL
  std::vector<std::string> fCalls;
  TSQLCall fLastSQL;
};

}  // namespace velmoran::fakes
