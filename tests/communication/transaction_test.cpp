// The transactions of the communication session beyond the shared contract: the ids a
// restart sends, and the checks a query of a transaction makes before anything is sent.
#include "communication/transaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "communication/served_session.h"
#include "support/fake_data_class.h"

using namespace velmoran;
using namespace velmoran::test;
using testserver::TestServer;

namespace {

// Each test has its own session and server, so its first transaction gets the ID 1. SetUp logs in
// before the test body runs.
class TransactionRequests : public ::testing::Test {
protected:
  TServedSession served;
  void SetUp() override { served.Login(); }
  // The start is sent to the server here. Tests that check that nothing is sent must therefore
  // count the requests after this call.
  RefPtr<ITransaction> Started() {
    RefPtr<ITransaction> t = served.session->AcquireTransaction();
    t->Start();
    return t;
  }
  // Each pair is the name of a storage and the letter of its type, W being a working storage as
  // the tests below use it.
  static TStorageArray Storages(std::initializer_list<std::pair<const char*, const char*>> named) {
    TStorageArray out;
    for (const auto& [name, type] : named) out.emplace_back(New<TTestStorage>(name, type));
    return out;
  }
};

TEST_F(TransactionRequests, AStartAfterTheOutermostCommitSendsTheOldIdAndTakesANewOne) {
  RefPtr<ITransaction> t = Started();
  // A second start on a running transaction nests. The first commit then closes the inner level,
  // so the transaction is still open, and the second one ends it. The log at the end has a single
  // start 1 and commit 1, because the nested pair is not sent.
  t->Start();
  t->Commit();
  EXPECT_TRUE(t->InTransaction());
  t->Commit();
  EXPECT_FALSE(t->InTransaction());
  EXPECT_EQ(t->ID(), 1) << "the id is kept after the end";
  t->Start();
  // The restart carries the old ID 1 both as the tid of the request and as a parameter. The answer
  // brings the ID 2, which the transaction then takes over.
  const auto sent = served.Last();
  EXPECT_EQ(sent.path, "/transaction/start");
  EXPECT_EQ(sent.tid, 1);
  EXPECT_EQ(Params(sent), std::vector<std::string>{"transactionId=1"});
  EXPECT_EQ(t->ID(), 2);
  t->Rollback();
  EXPECT_EQ(served.server.TransactionLog(),
            (std::vector<std::string>{"start 1", "commit 1", "start 2", "rollback 2"}));
}

TEST_F(TransactionRequests, ChangesOnlyReachWorkingStorages) {
  struct Case {
    const char* type;
    // The word for the storage type as the exception message spells it.
    const char* typeName;
  };
  RefPtr<ITransaction> t = Started();
  const size_t before = served.Requests().size();
  for (const Case& c : {Case{"A", "Archive"}, Case{"B", "Backup"}}) {
    // The first storage is a working one and only the second is not, so the check must look at all
    // of them and name the one at fault, OLD.
    RefPtr<IQuery> query = t->Query(Storages({{"MAIN", "W"}, {"OLD", c.type}}), "ORDERS", "", false);
    struct Operation {
      const char* name;
      // A pointer to the member function lets one loop run the three operations on the same query.
      // The name beside it must be the word the message uses for the operation.
      void (IQuery::*run)();
    };
    for (const Operation& op : {Operation{"Insert", &IQuery::InsertData}, Operation{"Update", &IQuery::UpdateData},
                                Operation{"Delete", &IQuery::DeleteData}}) {
      SCOPED_TRACE(std::string(c.type) + " " + op.name);
      try {
        (query.get()->*op.run)();
        ADD_FAILURE() << "no exception";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), std::string("'OLD' is ") + c.typeName + " storage. '" + op.name +
                                   "' operation can be performed only on working storage.");
      }
    }
  }
  // The count is compared before the rollback, which sends a request of its own.
  EXPECT_EQ(served.Requests().size(), before) << "nothing is sent";
  t->Rollback();
}

TEST_F(TransactionRequests, ARightTheUserLacksStopsAChangeBeforeItIsSent) {
  RefPtr<TFakeDataClass> orders(New<TFakeDataClass>("ORDERS"));
  // Only the right to delete is taken away, so the insert further down must still pass on the same
  // query.
  orders->Denied = {"d"};
  RefPtr<ITransaction> t = Started();
  const size_t before = served.Requests().size();
  RefPtr<IQuery> query = t->Query(Storages({{"MAIN", "W"}}), orders.get(), "", false);
  EXPECT_THROW(query->DeleteData(), EArgumentException);
  EXPECT_EQ(served.Requests().size(), before);
  // The reply has no results, which is enough for the insert: the point is that its request
  // reaches the server after the refused delete sent none.
  served.server.SetReply("/record/query/insert", AnswerReply(""));
  query->InsertData();
  EXPECT_EQ(served.Last().path, "/record/query/insert");
  t->Rollback();
}

TEST_F(TransactionRequests, AnswersWithoutTheirOptionalResults) {
  RefPtr<ITransaction> t = Started();
  served.server.SetReply("/record/query/exists", AnswerReply(""));
  EXPECT_FALSE(t->Query()->Exists()) << "no \"exists\" is false";
  // The names of the parameters sent show what a query without arguments carries: these three and,
  // in this order, nothing else.
  std::vector<std::string> names;
  for (const auto& p : served.Last().params) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"select", "storage", "selectMany"}));
  t->Commit();
}

TEST_F(TransactionRequests, ASchemaNeedsItsStorageAndClassAndAnAbsentTextReadsAsEmpty) {
  RefPtr<ITransaction> t = Started();
  const TStorageArray main = Storages({{"MAIN", "W"}});
  // Taken after the start of the transaction, so the two refused calls must leave it unchanged.
  RefPtr<IDataClass> orders(New<TFakeDataClass>("ORDERS"));
  const size_t sent = served.server.Requests().size();
  EXPECT_THROW(t->Schema(nullptr, orders.get()), EArgumentException);
  EXPECT_THROW(t->Schema(main[0].get(), nullptr), EArgumentException);
  EXPECT_EQ(served.server.Requests().size(), sent) << "nothing is sent for a schema without its storage or class";

  RefPtr<ISchema> schema = t->Schema(main[0].get(), orders.get());
  // A table is loaded first so that the read has something to clear. Otherwise an empty schema
  // afterwards would prove nothing.
  schema->LoadFromString(R"({"__supported":true,"__tables":[{"__table":"OLD"}]})");
  served.server.SetReply("/dataclass/schema/read", AnswerReply(""));
  schema->Read();
  // No text read: no tables.
  EXPECT_EQ(schema->SaveToString(), R"({"__supported":true})");
  // The answer again has no text in it, and the call must return an empty one instead of throwing.
  served.server.SetReply("/dataclass/schema/ddl", AnswerReply(""));
  EXPECT_EQ(schema->DDL(), "");
  t->Commit();
}

}  // namespace
