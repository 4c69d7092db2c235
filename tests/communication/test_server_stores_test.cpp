// The test server's list of stores without a connection: which store answers a request
// (the first that serves it, the class store ahead of the records), what no store serves,
// and the stores the list hands out by type.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testserver/class_store.h"
#include "testserver/document_store.h"
#include "testserver/record_store.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"
#include "testserver/transaction_store.h"

using namespace velmoran::testserver;

namespace {

RequestRecord Request(const std::string& path, const std::string& cls = "", int64_t tid = 0) {
  RequestRecord request;
  request.path = path;
  request.tid = tid;
  if (!cls.empty()) request.params.push_back({"CLS", TestServer::Quote(cls), ""});
  return request;
}

// Rows as lines "<ID> <ACL as JSON>".
std::string IdAndAcl(const std::vector<StoredRow>& rows) {
  std::string out;
  for (const auto& row : rows)
    for (const auto& [name, json] : row)
      if (name == "ACL") out += row.front().second + " " + json + "\n";
  return out;
}

// A store that the list does not hold.
class ElsewhereStore : public Store {
public:
  bool Serves(const RequestRecord&) const override { return true; }
  StoreAnswer Answer(const RequestRecord&, const StoreContext&) override { return {}; }
};

TEST(TestServerStores, TheFirstStoreThatServesARequestAnswersIt) {
  StoreList stores;
  RecordStore& records = stores.Get<RecordStore>();
  records.SetRowEncoder(IdAndAcl);
  const std::string acl = R"({"anna":"anna:r"})";
  records.Put(kClassOfClasses, {{"ID", "\"C1\""}, {"ACL", acl}});
  records.Put("ORDERS", {{"ID", "\"O1\""}, {"ACL", acl}});
  const struct {
    const char* name;
    RequestRecord request;
    std::optional<std::string> results;  // nothing: no store serves the request
    std::string frame;
    std::string error;
  } cases[] = {
      {"a transaction", Request("/transaction/start"), TestServer::Result("transactionId", "1"), "", ""},
      {"the class rows: the class store, with the user's ACL", Request("/record/read", kClassOfClasses), "",
       "\"C1\" \"anna:r\"\n", ""},
      {"the rows of another class: the record store, as stored", Request("/record/read", "ORDERS"), "",
       "\"O1\" " + acl + "\n", ""},
      {"a record request of a transaction that is not open", Request("/record/read", "ORDERS", 7), "", "",
       "Transaction 7 is not open"},
      {"a document file", Request("/document/file"), "", "", "No file is stored under ''"},
      {"class metadata", Request("/dataclass/metadata"), TestServer::Result("meta", TestServer::Quote(
           R"([{"id":"C1","definition":"","layout":"","script":""}])")), "", ""},
      {"no store's request", Request("/keepalive"), std::nullopt, "", ""},
      {"a record request of no known path", Request("/record/nothing", "ORDERS"), std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<StoreAnswer> answer = stores.Answer(c.request, "anna");
    ASSERT_EQ(answer.has_value(), c.results.has_value());
    if (!answer) continue;
    EXPECT_EQ(answer->error, !c.error.empty());
    EXPECT_EQ(answer->message, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(answer->results, *c.results);
    if (!c.frame.empty()) {
      EXPECT_EQ(answer->frames, std::vector<std::string>{c.frame});
    }
  }
}

// The stores share what they keep: a record change joins the transaction store's
// transaction, and its rollback restores the row.
TEST(TestServerStores, TheListHandsOutTheStoresItHolds) {
  StoreList stores;
  EXPECT_EQ(&stores.Get<RecordStore>(), &stores.Get<RecordStore>());
  EXPECT_NO_THROW(stores.Get<ClassStore>());
  EXPECT_NO_THROW(stores.Get<DocumentStore>());
  EXPECT_THROW(stores.Get<ElsewhereStore>(), std::logic_error);

  ASSERT_TRUE(stores.Answer(Request("/transaction/start"), ""));
  RecordStore& records = stores.Get<RecordStore>();
  EXPECT_FALSE(records.Change('c', "ORDERS", "O1", {{"QTY", "3"}}, 1).error);
  EXPECT_TRUE(records.Record("ORDERS", "O1"));
  const auto rollback = stores.Answer(Request("/transaction/rollback", "", 1), "");
  ASSERT_TRUE(rollback);
  EXPECT_FALSE(rollback->error);
  EXPECT_FALSE(records.Record("ORDERS", "O1"));
  EXPECT_EQ(stores.Get<TransactionStore>().Log(), (std::vector<std::string>{"start 1", "rollback 1"}));
}

}  // namespace
