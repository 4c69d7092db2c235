// The reusable contract tests of ITransaction and ITransactions. Every implementation (the
// in-memory fake and the communication session) instantiates them in ONE source file of
// its test executable:
//
//   #include "support/contract_suites/transaction_contract.h"
//   INSTANTIATE_TYPED_TEST_SUITE_P(Fake, TransactionsContract, ::testing::Types<MyListTraits>);
//   INSTANTIATE_TYPED_TEST_SUITE_P(Fake, TransactionContract, ::testing::Types<MySessionTraits>);
//
// TransactionsContract<T>, T provides:
//   static RefPtr<ITransactions> Make();          // an empty list
//
// TransactionContract<T>, T is default-constructible (a fresh session against an empty
// server) and provides:
//   RefPtr<ITransaction> Acquire();                // ISession::AcquireTransaction
//   RefPtr<ITransactions> Open();                  // ISession::Transactions
//   std::vector<std::string> ServerCalls();        // "start <id>", "commit <id>",
//                                                  // "rollback <id>" in the order the
//                                                  // server received them
//   void FailNextServerRequest();                  // the next transaction request fails
//   contracts::TRecordedSQL LastSQL();             // the last SQL or procedure call that
//                                                  // reached the session
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/contracts/transaction_contract.h"
#include "common/query/query_interfaces.h"  // IQuery, handed out by Query()
#include "platform/exception.h"
#include "support/transaction_without_work.h"

namespace velmoran::contracts {

struct TRecordedSQL {
  std::string Kind;                  // "sql" or "procedure"
  ITransaction* Transaction = nullptr;
  std::string Text;                  // the SQL text or the procedure name
  bool HasParams = false;            // a parameter set was passed (possibly empty)
  std::vector<std::pair<std::string, Variant>> Params;
};

// A transaction with a fixed identifier for the list tests.
class TStubTransaction : public test::TTransactionWithoutWork {
public:
  explicit TStubTransaction(int64_t id) : fID(id) {}
  int64_t ID() override { return fID; }
  std::string Name() override { return std::to_string(fID); }
  bool InTransaction() override { return true; }
  void Start() override {}
  void Commit() override {}
  void Rollback() override {}

private:
  const int64_t fID;
};

inline RefPtr<ITransaction> StubTransaction(int64_t id) { return RefPtr<ITransaction>(New<TStubTransaction>(id)); }

// ---------------------------------------------------------------- ITransactions

template <class T>
class TransactionsContract : public ::testing::Test {};
TYPED_TEST_SUITE_P(TransactionsContract);

TYPED_TEST_P(TransactionsContract, EmptyListFindsNothing) {
  RefPtr<ITransactions> list = TypeParam::Make();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->GetByID(1), nullptr);
  EXPECT_THROW(list->Get(0), Exception);
}

TYPED_TEST_P(TransactionsContract, AppendGetByIDAndRemoveKeepOrder) {
  RefPtr<ITransactions> list = TypeParam::Make();
  RefPtr<ITransaction> a = StubTransaction(5), b = StubTransaction(6), c = StubTransaction(5);
  list->Append(a.get());
  list->Append(b.get());
  list->Append(c.get());
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Get(0), a);
  EXPECT_EQ(list->Get(1), b);
  EXPECT_EQ(list->Get(2), c);
  EXPECT_EQ(list->GetByID(5), a) << "the first transaction with the identifier";
  EXPECT_EQ(list->GetByID(6), b);
  EXPECT_EQ(list->GetByID(7), nullptr);

  list->Remove(a.get());
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->GetByID(5), c);
  RefPtr<ITransaction> absent = StubTransaction(5);
  list->Remove(absent.get());
  EXPECT_EQ(list->Count(), 2) << "removing an absent transaction changes nothing";
  list->Remove(b.get());
  list->Remove(c.get());
  EXPECT_EQ(list->Count(), 0);
}

// Threads append, look up and remove their own transactions while others do the same.
TYPED_TEST_P(TransactionsContract, ConcurrentAppendLookupRemove) {
  RefPtr<ITransactions> list = TypeParam::Make();
  constexpr int kThreads = 4, kRounds = 200;
  std::atomic<int> misses{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const int64_t id = int64_t(t) * 1000000 + r + 1;
        RefPtr<ITransaction> tr = StubTransaction(id);
        list->Append(tr.get());
        if (list->GetByID(id) != tr) ++misses;
        if (list->Count() < 1) ++misses;
        list->Remove(tr.get());
        if (list->GetByID(id) != nullptr) ++misses;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(misses.load(), 0);
  EXPECT_EQ(list->Count(), 0);
}

REGISTER_TYPED_TEST_SUITE_P(TransactionsContract, EmptyListFindsNothing, AppendGetByIDAndRemoveKeepOrder,
                            ConcurrentAppendLookupRemove);

// ---------------------------------------------------------------- ITransaction

template <class T>
class TransactionContract : public ::testing::Test {
protected:
  T env;

  bool IsOpen(ITransaction* t) {
    RefPtr<ITransactions> open = env.Open();
    for (int32_t k = 0; k < open->Count(); ++k)
      if (open->Get(k).get() == t) return true;
    return false;
  }
};
TYPED_TEST_SUITE_P(TransactionContract);

TYPED_TEST_P(TransactionContract, NewTransactionIsNotStarted) {
  RefPtr<ITransaction> t = this->env.Acquire();
  EXPECT_EQ(t->ID(), 0);
  EXPECT_EQ(t->Name(), "0");
  EXPECT_FALSE(t->InTransaction());
  EXPECT_FALSE(this->IsOpen(t.get()));
  EXPECT_TRUE(this->env.ServerCalls().empty());
}

TYPED_TEST_P(TransactionContract, OutermostStartEnlistsUnderTheServerIdentifier) {
  RefPtr<ITransaction> t = this->env.Acquire();
  t->Start();
  ASSERT_EQ(this->env.ServerCalls().size(), 1u);
  const int64_t id = t->ID();
  EXPECT_NE(id, 0);
  EXPECT_EQ(this->env.ServerCalls()[0], "start " + std::to_string(id));
  EXPECT_EQ(t->Name(), std::to_string(id));
  EXPECT_EQ(this->env.Open()->GetByID(id), t);
  t->Rollback();
}

// Each scenario: S = Start, C = Commit, R = Rollback, applied in order. Expected server
// calls use {id} for the transaction's identifier; `raises` names the exception class of
// the last step (empty: none).
struct TNestingCase {
  const char* steps;
  std::vector<std::string> calls;
  bool inTransaction;
  bool open;
  const char* raises;
};

inline const std::vector<TNestingCase>& NestingCases() {
  static const std::vector<TNestingCase> cases = {
      {"S", {"start {id}"}, true, true, ""},
      {"SSC", {"start {id}"}, true, true, ""},  // an inner commit only counts
      {"SSCC", {"start {id}", "commit {id}"}, false, false, ""},
      {"SC", {"start {id}", "commit {id}"}, false, false, ""},
      {"SR", {"start {id}", "rollback {id}"}, false, false, ""},
      {"SSR", {"start {id}"}, true, true, ""},
      {"SSRR", {"start {id}", "rollback {id}"}, false, false, ""},
      // An inner rollback makes the outermost commit a rollback that raises.
      {"SSRC", {"start {id}", "rollback {id}"}, false, false, "ETransactionRolledBack"},
      {"SSSRCC", {"start {id}", "rollback {id}"}, false, false, "ETransactionRolledBack"},
      {"SSCSRC", {"start {id}", "rollback {id}"}, false, false, "ETransactionRolledBack"},
      // Commit without a started transaction reports it; rollback then does nothing.
      {"C", {}, false, false, "ETransactionNotStarted"},
      {"R", {}, false, false, ""},
      {"SCR", {"start {id}", "commit {id}"}, false, false, ""},
  };
  return cases;
}

TYPED_TEST_P(TransactionContract, NestingTable) {
  for (const TNestingCase& c : NestingCases()) {
    SCOPED_TRACE(c.steps);
    TypeParam fresh;  // a new environment for every case
    RefPtr<ITransaction> t = fresh.Acquire();
    const std::string steps = c.steps;
    std::string raised;
    for (size_t k = 0; k < steps.size(); ++k) {
      try {
        switch (steps[k]) {
          case 'S': t->Start(); break;
          case 'C': t->Commit(); break;
          case 'R': t->Rollback(); break;
        }
      } catch (const Exception& e) {
        ASSERT_EQ(k + 1, steps.size()) << "unexpected " << e.ClassName() << ": " << e.Message();
        raised = e.ClassName();
      }
    }
    EXPECT_EQ(raised, c.raises);
    std::vector<std::string> expected;
    for (std::string call : c.calls) {
      const auto pos = call.find("{id}");
      if (pos != std::string::npos) call.replace(pos, 4, std::to_string(t->ID()));
      expected.push_back(call);
    }
    EXPECT_EQ(fresh.ServerCalls(), expected);
    EXPECT_EQ(t->InTransaction(), c.inTransaction);
    EXPECT_EQ(fresh.Open()->GetByID(t->ID()) != nullptr, c.open);
  }
}

TYPED_TEST_P(TransactionContract, RollbackOnlyEndsWithTheOutermostLevel) {
  RefPtr<ITransaction> t = this->env.Acquire();
  t->Start();
  t->Start();
  t->Rollback();
  EXPECT_THROW(t->Commit(), ETransactionRolledBack);
  t->Start();
  t->Commit();
  const auto calls = this->env.ServerCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].rfind("rollback ", 0), 0u);
  EXPECT_EQ(calls[3].rfind("commit ", 0), 0u) << "a new outermost level commits normally";
}

TYPED_TEST_P(TransactionContract, FailedServerStartLeavesTheTransactionUnstarted) {
  RefPtr<ITransaction> t = this->env.Acquire();
  this->env.FailNextServerRequest();
  EXPECT_ANY_THROW(t->Start());
  EXPECT_FALSE(t->InTransaction());
  EXPECT_EQ(this->env.Open()->Count(), 0);
  t->Start();
  EXPECT_TRUE(t->InTransaction());
  t->Commit();
  EXPECT_FALSE(t->InTransaction());
}

TYPED_TEST_P(TransactionContract, FailedServerCommitStillEndsTheTransaction) {
  RefPtr<ITransaction> t = this->env.Acquire();
  t->Start();
  this->env.FailNextServerRequest();
  EXPECT_ANY_THROW(t->Commit());
  EXPECT_FALSE(t->InTransaction()) << "the level is lowered before the request";
  EXPECT_FALSE(this->IsOpen(t.get())) << "an ended transaction is not left among the open ones";
  t->Rollback();  // an error handler's rollback does nothing now
  EXPECT_EQ(this->env.ServerCalls().size(), 1u);
}

TYPED_TEST_P(TransactionContract, SqlRunsThroughTheSessionWithThisTransaction) {
  RefPtr<ITransaction> t = this->env.Acquire();
  t->Start();
  t->ExecuteSQL({}, "select * from T where ID = :ID", std::vector<TParameterRec>{});
  TRecordedSQL sql = this->env.LastSQL();
  EXPECT_EQ(sql.Kind, "sql");
  EXPECT_EQ(sql.Transaction, t.get());
  EXPECT_EQ(sql.Text, "select * from T where ID = :ID");
  EXPECT_TRUE(sql.HasParams) << "an empty array passes an empty parameter set";
  EXPECT_TRUE(sql.Params.empty());

  t->ExecuteProcedure({}, "P_RUN", std::vector<TParameterRec>{{"B", Variant(2)}, {"A", Variant("x'; drop")}});
  sql = this->env.LastSQL();
  EXPECT_EQ(sql.Kind, "procedure");
  EXPECT_EQ(sql.Text, "P_RUN");
  ASSERT_EQ(sql.Params.size(), 2u);
  EXPECT_EQ(sql.Params[0].first, "B");
  EXPECT_EQ(sql.Params[0].second, Variant(2));
  EXPECT_EQ(sql.Params[1].first, "A");
  EXPECT_EQ(sql.Params[1].second, Variant("x'; drop")) << "values travel as bound parameters";
  t->Commit();
}

// Transactions of several threads start, find themselves and end concurrently.
TYPED_TEST_P(TransactionContract, ConcurrentTransactionsOfOneSession) {
  constexpr int kThreads = 4, kRounds = 50;
  std::atomic<int> misses{0};
  std::vector<std::thread> threads;
  for (int n = 0; n < kThreads; ++n)
    threads.emplace_back([&, n] {
      for (int r = 0; r < kRounds; ++r) {
        RefPtr<ITransaction> t = this->env.Acquire();
        t->Start();
        t->Start();
        if (this->env.Open()->GetByID(t->ID()) != t) ++misses;
        t->Commit();
        if ((n + r) % 2)
          t->Commit();
        else
          t->Rollback();
        if (this->env.Open()->GetByID(t->ID()) != nullptr) ++misses;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(misses.load(), 0);
  EXPECT_EQ(this->env.Open()->Count(), 0);
  EXPECT_EQ(this->env.ServerCalls().size(), size_t(2 * kThreads * kRounds));
}

REGISTER_TYPED_TEST_SUITE_P(TransactionContract, NewTransactionIsNotStarted,
                            OutermostStartEnlistsUnderTheServerIdentifier, NestingTable,
                            RollbackOnlyEndsWithTheOutermostLevel,
                            FailedServerStartLeavesTheTransactionUnstarted,
                            FailedServerCommitStillEndsTheTransaction,
                            SqlRunsThroughTheSessionWithThisTransaction, ConcurrentTransactionsOfOneSession);

}  // namespace velmoran::contracts
