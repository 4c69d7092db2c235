// Saved searches of a session logged in to the test server as "anna": a search is saved
// with its definition, read back from a new list, and its query runs into a record list
// in the order of the query's sorting.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/records/searches/search.h"
#include "client/session/loopback_login.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"
#include "communication/served_session.h"
#include "communication/session_socket.h"
#include "testserver/fixture_loader.h"
#include "testserver/search_store.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

class SessionSearches : public test::SessionFolders {
protected:
  void SetUp() override {
    SessionFolders::SetUp();
    server.SetRowEncoder(test::EncodeRows);
    server.LoadFixtures(BundledFixtures());
    server.LoadFixtures(std::string(VELMORAN_TEST_DATA) + "/searches");
    test::TLoginAnswer anna;
    anna.user = "anna";
    test::AnswerLogin(server, anna);
    bool loggedIn = false;
    session = test::LoopbackSession(server, loggedIn);
    ASSERT_TRUE(loggedIn);
  }
  void TearDown() override {
    session.reset();
    SessionFolders::TearDown();
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const RequestRecord& request : server.Requests())
      if (request.path.rfind("/search/", 0) == 0) paths.push_back(request.path);
    return paths;
  }

  TestServer server{[] {
    ServerOptions options;
    options.store = true;
    return options;
  }()};
  std::unique_ptr<TSession> session;
};

TEST_F(SessionSearches, SavedSearchRunsIntoASortedRecordList) {
  RefPtr<TSearches> searches(New<TSearches>(session.get()));
  RefPtr<TSearch> search = searches->AddSearch();
  search->SetName("orders");
  search->SetLabel("Orders by name");
  TSearchQuery* query = search->Queries()->Add("ORDER");
  query->GetSorting()->Add("NAME", "desc");
  search->Save();
  const std::string id = search->ID();
  ASSERT_FALSE(id.empty());
  auto stored = server.StoredRecord(kSearchClass, id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(RowField(*stored, "NAME"), "\"orders\"");
  EXPECT_EQ(RowField(*stored, "FLAGS"), "0");

  // A new list reads the search; its definition comes with its own request.
  RefPtr<TSearches> again(New<TSearches>(session.get()));
  again->Open();
  TSearch* read = again->GetByName("orders");
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Queries()->Count(), 1);
  EXPECT_EQ(read->Queries()->ToJSON(), search->Queries()->ToJSON());
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/search/add", "/search/definition/get"}));

  read->Queries()->Execute();
  TDataRecords* records = read->Queries()->Get(0)->GetRecords();
  ASSERT_NE(records, nullptr);
  std::vector<std::string> names;
  for (int32_t i = 0; i < records->Count(); ++i) names.push_back(V2Str(records->Get(i)->GetValueByName("NAME")));
  EXPECT_EQ(names, (std::vector<std::string>{"cogs", "bolts", "axles"}));

  // A second query sets FLAGS bit 11 with the edit.
  read->Queries()->Add("ORDER");
  read->Save();
  EXPECT_EQ(RowField(*server.StoredRecord(kSearchClass, id), "FLAGS"), "2048");
  EXPECT_EQ(Paths().back(), "/search/edit");
  read->Delete();
  EXPECT_FALSE(server.StoredRecord(kSearchClass, id));
  EXPECT_EQ(Paths().back(), "/search/delete");
}

}  // namespace
