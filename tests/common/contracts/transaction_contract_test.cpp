// The transaction contract suites run against the in-memory fakes.
#include "support/contract_suites/transaction_contract.h"
#include "common/contracts/fakes/fake_session.h"

using namespace velmoran;

namespace {

// Gives the list suite a new, empty list on each call, with no session or server behind it.
struct FakeTransactionsTraits {
  static RefPtr<ITransactions> Make() { return RefPtr<ITransactions>(New<fakes::TFakeTransactions>()); }
};

// Lets the transaction suite drive one fake session: the transactions, the open list and the
// server calls all belong to it, so a step on one shows up in the others.
struct FakeSessionTraits {
  RefPtr<fakes::TFakeSession> session{New<fakes::TFakeSession>()};

  RefPtr<ITransaction> Acquire() { return session->AcquireTransaction(); }
  RefPtr<ITransactions> Open() { return session->Transactions(); }
  std::vector<std::string> ServerCalls() { return session->Server().Calls(); }
  void FailNextServerRequest() { session->Server().FailNextRequest(); }
  contracts::TRecordedSQL LastSQL() {
    fakes::TSQLCall c = session->LastSQL();
    // The initializer goes by position, so the order must match the fields of TRecordedSQL.
    return {c.Kind, c.Transaction, c.Text, c.HasParams, c.Params};
  }
};

}  // namespace

namespace velmoran::contracts {
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, TransactionsContract, ::testing::Types<FakeTransactionsTraits>);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, TransactionContract, ::testing::Types<FakeSessionTraits>);
}  // namespace velmoran::contracts
