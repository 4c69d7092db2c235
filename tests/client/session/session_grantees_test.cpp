// Grantees and server settings of a session logged in to the test server as "anna", an
// administrator: the users and groups are read, added, changed and deleted through the
// grantee requests, memberships keep their order and their rules, and the server settings
// come back in the types they were stored with.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/records/grantees/grantees.h"
#include "client/session/loopback_login.h"
#include "client/session/lists/server_settings.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"
#include "common/base/date_time.h"
#include "communication/served_session.h"
#include "communication/session_socket.h"
#include "testserver/fixture_loader.h"
#include "testserver/grantee_store.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kAnna[] = "U1";
constexpr const char kStaff[] = "0000000000000000000000000000005F";

StoredRow Grantee(const std::string& id, const std::string& name, int type, const std::string& members = "") {
  StoredRow row = {{"ID", TestServer::Quote(id)},
                   {"NAME", TestServer::Quote(name)},
                   {"LABEL", TestServer::Quote(name)},
                   {"DSDN", "\"\""},
                   {"ENABLED", "\"T\""},
                   {"TYP", std::to_string(type)},
                   {"LOCKPER", "0"}};
  if (!members.empty()) row.emplace_back("MEMBERS", members);
  return row;
}

class SessionGrantees : public test::SessionFolders {
protected:
  void SetUp() override {
    SessionFolders::SetUp();
    server.SetRowEncoder(test::EncodeRows);
    server.LoadFixtures(BundledFixtures());
    server.PutRecord(kGranteeClass, Grantee(kAnna, "anna", 1));
    server.PutRecord(kGranteeClass, Grantee(kAdministratorsID, "admin", 2, std::string("[\"") + kAnna + "\"]"));
    server.PutRecord(kGranteeClass, Grantee(kEveryoneID, "all", 2, std::string("[\"") + kAnna + "\"]"));
    server.PutRecord(kGranteeClass, Grantee(kStaff, "staff", 2));
    test::TLoginAnswer anna;
    anna.user = "anna";
    anna.group = kAdministratorsID;
    test::AnswerLogin(server, anna);
    bool loggedIn = false;
    session = test::LoopbackSession(server, loggedIn);
    ASSERT_TRUE(loggedIn);
  }
  void TearDown() override {
    session.reset();
    SessionFolders::TearDown();
  }
  TestServer server{[] {
    ServerOptions options;
    options.store = true;
    return options;
  }()};
  std::unique_ptr<TSession> session;
};

// The session's named getters answer the lists it keeps, built on first use, and the system
// of the communication session.
TEST_F(SessionGrantees, NamedGettersAnswerTheKeptLists) {
  RefPtr<TUsers> users = session->GetUsers();
  ASSERT_TRUE(users);
  EXPECT_EQ(users, session->List<TUsers>());
  EXPECT_NE(users->GetByName("anna"), nullptr);
  RefPtr<TGroups> groups = session->GetGroups();
  ASSERT_TRUE(groups);
  EXPECT_EQ(groups, session->List<TGroups>());
  EXPECT_NE(groups->GetByName("staff"), nullptr);
  RefPtr<TGrantees> grantees = session->GetGrantees();
  ASSERT_TRUE(grantees);
  EXPECT_EQ(grantees, session->List<TGrantees>());
  EXPECT_EQ(grantees->Count(), 4);
  RefPtr<TServerSettings> settings = session->GetServerSettings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings, session->List<TServerSettings>());
  EXPECT_EQ(session->GetSystem(), "127.0.0.1:" + std::to_string(server.Port()));
}

TEST_F(SessionGrantees, AUserIsAddedChangedAndDeleted) {
  RefPtr<TUsers> users = session->List<TUsers>();
  ASSERT_TRUE(users);
  users->Open();
  ASSERT_EQ(users->Count(), 1);
  RefPtr<TGrantee> bob = users->Add("bob", "Bob");
  bob->SetEmail("bob@example.org");
  bob->Save();
  const std::string id = bob->ID();
  auto stored = server.StoredRecord(kGranteeClass, id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(RowField(*stored, "NAME"), "\"bob\"");
  EXPECT_EQ(RowField(*stored, "ENABLED"), "\"T\"");
  EXPECT_EQ(RowField(*stored, "TYP"), "1");
  EXPECT_EQ(RowField(*stored, "EMAIL"), "\"bob@example.org\"");

  bob->SetLabel("Robert");
  bob->Save();
  EXPECT_EQ(RowField(*server.StoredRecord(kGranteeClass, id), "LABEL"), "\"Robert\"");

  // A second "bob" is refused by the server and stays new.
  RefPtr<TGrantee> again = users->Add("BOB", "Bob again");
  EXPECT_ANY_THROW(again->Save());
  EXPECT_EQ(again->Status(), usNew);

  bob->Delete();
  EXPECT_FALSE(server.StoredRecord(kGranteeClass, id));
  EXPECT_EQ(users->GetByName("bob"), nullptr);
}

TEST_F(SessionGrantees, MembershipsKeepTheirOrderAndTheirRules) {
  RefPtr<TGroups> groups = session->List<TGroups>();
  groups->Open();
  TGrantee* staff = groups->GetByName("staff");
  ASSERT_NE(staff, nullptr);
  RefPtr<TUsers> users = session->List<TUsers>();
  users->Open();
  RefPtr<TGrantee> carl = users->Add("carl", "Carl");
  carl->Save();
  staff->GetGranteeMembers()->Add(carl.get());
  staff->GetGranteeMembers()->Add(users->GetByName("anna"));
  // The server refuses a second membership of the same user.
  EXPECT_ANY_THROW(users->GetByName("anna")->GetGranteeMemberOf()->Add(staff));

  RefPtr<TGroups> fresh(New<TGroups>(session.get()));
  fresh->Open();
  TGranteeMembers* members = fresh->GetByName("staff")->GetGranteeMembers();
  ASSERT_EQ(members->Count(), 2);
  EXPECT_EQ(members->Get(0)->Name(), "carl");
  EXPECT_EQ(members->Get(1)->Name(), "anna");

  // Nobody leaves the group Everyone; leaving another group is sent member first.
  TGranteeMembers* annasGroups = users->GetByName("anna")->GetGranteeMemberOf();
  TGrantee* everyone = annasGroups->GetByID(kEveryoneID);
  ASSERT_NE(everyone, nullptr);
  EXPECT_THROW(everyone->Delete(), EClientError);
  members->Get(0)->Delete();
  ASSERT_EQ(members->Count(), 1);
  RefPtr<TGroups> last(New<TGroups>(session.get()));
  last->Open();
  EXPECT_EQ(last->GetByName("staff")->GetGranteeMembers()->Count(), 1);
  const auto requests = server.Requests();
  std::vector<std::string> relations;
  for (const RequestRecord& request : requests)
    if (request.path.rfind("/grantee/relation/", 0) == 0) relations.push_back(request.path);
  EXPECT_EQ(relations, (std::vector<std::string>{"/grantee/relation/add", "/grantee/relation/add",
                                                 "/grantee/relation/add", "/grantee/relation/delete"}));
}

TEST_F(SessionGrantees, ServerSettingsComeBackInTheirTypes) {
  RefPtr<TServerSettings> settings = session->List<TServerSettings>();
  ASSERT_TRUE(settings);
  const TDateTime when = EncodeDateTime(2026, 3, 4, 5, 6, 7, 8);
  const TDateTime midnight = EncodeDate(2026, 12, 31);
  settings->SetValue("Text", Variant(std::string("#plain text")));
  settings->SetValue("Flag", Variant(true));
  settings->SetValue("Count", Variant(int32_t{-42}));
  settings->SetValue("Ratio", Variant(2.5));
  settings->SetValue("When", Variant::FromDate(when));
  settings->SetValue("Day", Variant::FromDate(midnight));
  settings->SetValue("count", Variant(int32_t{43}));

  std::vector<std::string> sent;
  for (const RequestRecord& request : server.Requests())
    if (request.path == "/settings/update") sent.push_back(request.params.at(1).value);
  EXPECT_EQ(sent, (std::vector<std::string>{"\"#plain text\"", "\"#B:True\"", "\"#N:-42\"", "\"#F:2.5\"",
                                            "\"#D:4.3.2026 5:06:07.8\"", "\"#D:31.12.2026\"", "\"#N:43\""}));

  EXPECT_EQ(settings->Identifiers(), (std::vector<std::string>{"Text", "Flag", "Count", "Ratio", "When", "Day"}));
  struct Case {
    const char* ident;
    Variant expected;
  };
  const Case cases[] = {
      {"text", Variant(std::string("#plain text"))},
      {"FLAG", Variant(true)},
      {"Count", Variant(int32_t{43})},  // a 32-bit number reads back as one (a script number)
      {"Ratio", Variant(2.5)},
      {"When", Variant::FromDate(when)},
      {"Day", Variant::FromDate(midnight)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ident);
    const Variant value = settings->GetValue(c.ident);
    EXPECT_EQ(value.Type(), c.expected.Type());
    EXPECT_EQ(value.AsString(), c.expected.AsString());
  }
  EXPECT_EQ(settings->ValueDefault("missing", Variant(7)).AsInt64(), 7);
  settings->DeleteValue("Ratio");
  EXPECT_FALSE(settings->ValueExists("ratio"));
  EXPECT_THROW(settings->Clear(), Exception);
}

// The session's users, groups and grantees are opened when first asked for, and then each
// list and every record in it is a strong script object (its script object keeps its
// identity) until the logout makes them weak again.
TEST_F(SessionGrantees, TheGranteeListsAndTheirRecordsAreStrongUntilTheLogout) {
  const std::vector<RefPtr<TGrantees>> lists = {RefPtr<TGrantees>(session->List<TUsers>()),
                                                RefPtr<TGrantees>(session->List<TGroups>()),
                                                session->List<TGrantees>()};
  for (const RefPtr<TGrantees>& list : lists) {
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->IsOpened());
    EXPECT_GT(list->Count(), 0);
    EXPECT_TRUE(list->IsStrong());
    for (int32_t i = 0; i < list->Count(); ++i) EXPECT_TRUE(list->Get(i)->IsStrong()) << list->Get(i)->GetName();
  }
  session->Logout();
  for (const RefPtr<TGrantees>& list : lists) {
    EXPECT_FALSE(list->IsStrong());
    for (int32_t i = 0; i < list->Count(); ++i) EXPECT_FALSE(list->Get(i)->IsStrong()) << list->Get(i)->GetName();
  }
}

// A list whose opening fails stays cached: the failure reaches the first caller, the next one
// gets the same list, unopened, without asking the server again.
TEST_F(SessionGrantees, AListWhoseOpeningFailsStaysCached) {
  ASSERT_NE(session->GetDataClasses(), nullptr);  // the users' class is read before
  server.FailNextRequest();
  EXPECT_ANY_THROW(session->List<TUsers>());
  const size_t before = server.Requests().size();
  RefPtr<TUsers> kept = session->List<TUsers>();
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->IsOpened());
  std::vector<std::string> asked;
  const std::vector<RequestRecord> requests = server.Requests();
  for (size_t i = before; i < requests.size(); ++i) asked.push_back(requests[i].path);
  EXPECT_EQ(asked, std::vector<std::string>{}) << "nothing asked again";
  EXPECT_EQ(session->List<TUsers>(), kept);
  kept->Open();
  EXPECT_EQ(kept->Count(), 1);
}

}  // namespace
