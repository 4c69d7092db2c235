// The shared session and transaction contract suites over the communication session and
// the test server's store.
#include <climits>

#include "common/model/parameters.h"
#include "communication/served_session.h"
#include "communication/transaction.h"
#include "support/contract_suites/session_contract.h"
#include "support/contract_suites/transaction_contract.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

struct SocketSessionTraits {
  TServedSession served;
  RefPtr<ISession> Session() { return RefPtr<ISession>(served.session.get()); }
  void Login() { served.Login(); }
  int64_t ServerSessionID() { return TServedSession::kServerSessionID; }
};

// The text of a string parameter's compact JSON.
std::string Unquote(const std::string& json) {
  return json.size() >= 2 && json.front() == '"' ? json.substr(1, json.size() - 2) : json;
}

// The wire carries no integer width: a whole number read back as 64 bits is compared as
// the 32-bit value it was sent as.
Variant Narrowed(const Variant& value) {
  if (!value.IsOrdinal() || value.Type() == varBoolean) return value;
  const int64_t whole = value.AsInt64();
  return whole >= INT32_MIN && whole <= INT32_MAX ? Variant(static_cast<int32_t>(whole)) : value;
}

struct SocketTransactionTraits {
  TServedSession served;
  SocketTransactionTraits() {
    served.Login();
    for (const char* path : {"/record/query/runsql", "/record/query/runproc"})
      served.server.SetReply(path, AnswerReply("", {DataFrame({"ID"}, {})}));
  }
  RefPtr<ITransaction> Acquire() { return served.session->AcquireTransaction(); }
  RefPtr<ITransactions> Open() { return served.session->Transactions(); }
  std::vector<std::string> ServerCalls() { return served.server.TransactionLog(); }
  void FailNextServerRequest() { served.server.FailNextRequest(); }
  // The last SQL request as the server received it.
  contracts::TRecordedSQL LastSQL() {
    contracts::TRecordedSQL out;
    const auto requests = served.Requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
      if (it->path != "/record/query/runsql" && it->path != "/record/query/runproc") continue;
      out.Kind = it->path == "/record/query/runsql" ? "sql" : "procedure";
      out.Transaction = served.session->Transactions()->GetByID(it->tid).get();
      for (const auto& p : it->params) {
        if (p.name == "sql") {
          out.Text = Unquote(p.value);
        } else if (p.name == "params") {
          out.HasParams = true;
          RefPtr<TParameters> params(New<TParameters>());
          params->FromString(p.value);
          for (int32_t k = 0; k < params->Count(); ++k)
            out.Params.emplace_back(params->Get(k)->GetName(), Narrowed(params->Get(k)->GetValue()));
        }
      }
      break;
    }
    return out;
  }
};

struct SocketTransactionsTraits {
  static RefPtr<ITransactions> Make() { return RefPtr<ITransactions>(New<TTransactions>()); }
};

}  // namespace

namespace velmoran::contracts {
INSTANTIATE_TYPED_TEST_SUITE_P(Socket, SessionContract, ::testing::Types<SocketSessionTraits>);
INSTANTIATE_TYPED_TEST_SUITE_P(Socket, TransactionContract, ::testing::Types<SocketTransactionTraits>);
INSTANTIATE_TYPED_TEST_SUITE_P(Socket, TransactionsContract, ::testing::Types<SocketTransactionsTraits>);
}  // namespace velmoran::contracts
