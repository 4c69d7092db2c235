// The session's own rules over a recording communication session: what a login answer
// means (no row, developer mode, language), the server information, the clone, the
// version of the client and the server messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/records/classes/data_classes.h"
#include "client/records/classes/data_class.h"
#include "client/session/recording_session.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"
#include "common/model/server_message.h"
#include "common/services/environment.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::test::Rows;

namespace {

// Runs TSession over a TRecordingSession, which hands back the rows and server information a test
// puts into it and records the calls it gets. A login answer is a list of tables: the user's row
// first, then the user's groups, if that table is sent at all. Tests set LoginRows and Info on op
// before calling Login, then check the session's getters, the recorded calls or the process-wide
// Environment(). Some tests build a session of their own, derived from TSession or made from a
// creator, to replace one source of data.
class SessionRules : public test::SessionFolders {
protected:
  void SetUp() override {
    SessionFolders::SetUp();
    op->Info = test::ServerInfoOf("1.3.2", "Acme");
    session = std::make_unique<TSession>(RefPtr<ISession>(op.get()), nullptr);
  }
  void TearDown() override {
    session.reset();
    SessionFolders::TearDown();
  }
  // The user's row with the language, and the groups (none: no second table).
  void Answer(const std::string& language, const std::vector<std::string>& groups, bool groupTable = true) {
    // The language goes into the last of the six user columns; an empty text stands for a user who
    // has none.
    op->LoginRows = {Rows(test::kUserFields, {{"U1", "bob", "Bob", "", "1", language}})};
    std::vector<std::vector<std::string>> rows;
    // The group name is "G" plus everything from the 31st character of the id, so an id ending in
    // "0d" with 32 characters is named "G0d". An id shorter than 30 characters would make substr
    // throw.
    for (const auto& g : groups) rows.push_back({g, "G" + g.substr(30)});
    // An empty group table and no group table at all are different answers; groupTable chooses
    // between them.
    if (groupTable) op->LoginRows.push_back(Rows(test::kGroupFields, rows));
  }

  // Declared before the session, so op is still there when the session is destroyed, and tests can
  // keep using it after resetting the session.
  RefPtr<test::TRecordingSession> op{New<test::TRecordingSession>()};
  std::unique_ptr<TSession> session;
};

TEST_F(SessionRules, ALoginAnsweredWithoutTheUsersRowIsRefused) {
  struct Case {
    const char* name;
    TDataArray rows;
  };
  // The three ways a user's row can be absent, the last one being a table pointer that is null and
  // must not be followed.
  const std::vector<Case> cases = {{"no table", {}},
                                   {"a table without rows", {Rows(test::kUserFields, {})}},
                                   {"a null table", {RefPtr<IData>()}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // op keeps its record across the cases, so without this the count of one below would hold only
    // for the first.
    op->ClearSent();
    op->LoginRows = c.rows;
    EXPECT_FALSE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
    EXPECT_FALSE(session->IsLoggedIn());
    EXPECT_EQ(session->ServerInfo(), nullptr);
    // Neither the server information nor a logout is asked for: a login without a user row returns
    // false early instead of raising.
    ASSERT_EQ(op->Sent().size(), 1u) << "only the login";
    // The host is kept even though the login was refused.
    EXPECT_EQ(session->LoginHost(), "host");
  }
}

TEST_F(SessionRules, DeveloperModeOnlyInTheDevelopersGroup) {
  struct Case {
    const char* name;
    std::vector<std::string> groups;
    bool groupTable, asked, granted;
    std::string language;
  };
  // Both conditions must hold: the mode is asked for and the developers group is among the login
  // groups. Group ids are compared with case, so a lower-case "d" at the end is another group.
  // Where the mode is granted, the language becomes en-US in spite of the de-DE in the user's row.
  const std::vector<Case> cases = {
      {"asked, in the group", {test::kAdministrators, test::kDevelopers}, true, true, true, "en-US"},
      {"not asked, in the group", {test::kDevelopers}, true, false, false, "de-DE"},
      {"asked, not in the group", {test::kAdministrators}, true, true, false, "de-DE"},
      {"asked, no groups sent", {}, false, true, false, "de-DE"},
      {"asked, the id in another case", {"0000000000000000000000000000000d"}, true, true, false, "de-DE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer("de-DE", c.groups, c.groupTable);
    ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, c.asked));
    EXPECT_EQ(session->IsDeveloperMode(), c.granted);
    EXPECT_EQ(session->Language(), c.language);
    EXPECT_EQ(Environment().ApplicationLanguage(), c.language);
  }
}

// A session whose definition files are those of the folder.
class TSessionWithDefinitions : public TSession {
public:
  TSessionWithDefinitions(RefPtr<ISession> op, const std::string& folder) : TSession(std::move(op), nullptr) {
    // Set once the base constructor has run and before any Login, which is when this test needs
    // the grantee class.
    fRecordOptions.DefinitionsDir = folder;
  }
};

TEST_F(SessionRules, AFailingUserLoadLogsOutAndRaisesAgain) {
  // The grantee class cannot be built: its definition file is missing.
  velmoran::testing::TempDir defs;
  // With $class.def in place the class of classes can still be built, so the failure comes from
  // the grantee class. The path is taken from the old session and must be read before the reset
  // below.
  std::filesystem::copy_file(TDataClass::DefinitionsDir(session.get()) + "$class.def", defs.path() + "/$class.def");
  session.reset();
  session = std::make_unique<TSessionWithDefinitions>(RefPtr<ISession>(op.get()), defs.path());
  // Drops whatever the change of sessions may have recorded, so the two calls expected below come
  // from this login.
  op->ClearSent();
  Answer("de-DE", {});
  EXPECT_ANY_THROW(session->Login("host", "bob", "pw", kCommandApplicationType, false));
  const std::vector<std::string> sent = op->Sent();
  ASSERT_EQ(sent.size(), 2u);
  // The first 13 characters are the call's name and its opening bracket; the arguments are left
  // out of the comparison.
  EXPECT_EQ(sent[0].substr(0, 13), "GranteeLogin(");
  EXPECT_EQ(sent[1], "GranteeLogOut()");
  EXPECT_FALSE(session->IsLoggedIn());
  EXPECT_EQ(session->GetLoggedUser(), nullptr);
}

TEST_F(SessionRules, TheUsersAclBecomesTheGranteeClasss) {
  // This row has four columns and no language, and no group table follows; the login must still
  // succeed.
  op->LoginRows = {Rows({"ID", "NAME", "TYP", "ACL"}, {{"U1", "bob", "1", "bob:Full"}})};
  ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
  TUser* user = session->LoggedUser();
  EXPECT_EQ(user->DataClass()->GetName(), "SYS$GRANTEE");
  EXPECT_EQ(user->DataClass()->Acl(), "bob:Full");
}

// A class list that answers GetByName from a table and counts the questions.
class TClassTable : public TDataClasses {
public:
  using TDataClasses::TDataClasses;
  // The table holds bare pointers and owns nothing, so a test must keep each class alive for as
  // long as it is listed here.
  std::map<std::string, TDataClass*> byName;
  int asked = 0;
  TDataClass* GetByName(const std::string& name) override {
    // Counts misses as well as hits, which lets the test tell a repeated lookup from a kept
    // answer.
    ++asked;
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
  }
};

class TSessionWithClasses : public TSession {
public:
  using TSession::TSession;
  TDataClasses* GetDataClasses() override { return classes; }
  // Null until a test assigns it, which plays the part of a session that has no class list yet.
  TDataClasses* classes = nullptr;
};

TEST_F(SessionRules, TheApplicationClassIsLookedUpUntilFoundAndKeptUntilLogout) {
  TSessionWithClasses s(RefPtr<ISession>(op.get()), nullptr);
  EXPECT_EQ(s.GetAppDataClass(), nullptr) << "no list";
  // The list needs its session when it is built, so it can only be attached to the session
  // afterwards.
  RefPtr<TClassTable> tableRef(New<TClassTable>(&s, true));
  TClassTable& table = *tableRef;
  s.classes = &table;
  EXPECT_EQ(s.GetAppDataClass(), nullptr);
  EXPECT_EQ(s.GetAppDataClass(), nullptr);
  EXPECT_EQ(table.asked, 2) << "not found: asked again";
  RefPtr<TDataClass> app(New<TDataClass>(&s, s.GetChickenEggDataClass(), nullptr));
  table.byName["SYS$APP"] = app.get();
  // The getter answers the interface, so the object is cast to IDataClass before the two pointers
  // are compared.
  EXPECT_EQ(s.GetAppDataClass().get(), static_cast<IDataClass*>(app.get()));
  EXPECT_EQ(s.GetAppDataClass().get(), static_cast<IDataClass*>(app.get()));
  // Two misses and one hit make three; the second call after the hit did not reach the table.
  EXPECT_EQ(table.asked, 3) << "found: kept";
  s.Logout();
  // With the table emptied, a class returned below could only be one the session had kept. This
  // session never logged in, so the release at Logout does not depend on a login.
  table.byName.clear();
  EXPECT_EQ(s.GetAppDataClass(), nullptr) << "released at logout";
}

TEST_F(SessionRules, AUserWithoutLanguageTakesTheApplicationLanguage) {
  // Has to be set before the login, which reads it when the user's language is empty.
  Environment().SetApplicationLanguage("fr-CH");
  Answer("", {});
  ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
  EXPECT_EQ(session->Language(), "fr-CH");
}

TEST_F(SessionRules, TheLoggedUserAnswersMembershipFromTheLoginGroups) {
  struct Case {
    const char* name;
    std::string user;
    std::vector<std::string> groups;
    bool administrator, developer;
  };
  // The administrator and developer flags follow the group ids, except for the user named root,
  // who has both without belonging to a group, whatever the case of the name.
  const std::vector<Case> cases = {
      {"a plain user", "bob", {"00000000000000000000000000000001"}, false, false},
      {"an administrator", "bob", {test::kAdministrators}, true, false},
      {"a developer", "bob", {test::kDevelopers}, false, true},
      {"root in capitals, no groups", "ROOT", {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    op->LoginRows = {Rows(test::kUserFields, {{"U1", c.user, "", "", "1", ""}})};
    std::vector<std::vector<std::string>> rows;
    // Every group is named "G" whatever its id, so the membership checks below test the name and
    // the flags test the id.
    for (const auto& g : c.groups) rows.push_back({g, "G"});
    op->LoginRows.push_back(Rows(test::kGroupFields, rows));
    ASSERT_TRUE(session->Login("host", c.user, "pw", kCommandApplicationType, false));
    RefPtr<IGrantee> user = session->GetLoggedUser();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->IsAdministrator(), c.administrator);
    EXPECT_EQ(user->IsDeveloper(), c.developer);
    EXPECT_EQ(session->AdministrationUser() != nullptr, c.administrator);
    // Root has no group rows, so this is false for root although both flags are true: the special
    // name grants rights, not memberships.
    EXPECT_EQ(user->IsMemberOf("G"), !c.groups.empty());
    EXPECT_FALSE(user->IsMemberOf("g"));
  }
}

TEST_F(SessionRules, ServerInformationProperties) {
  RefPtr<TNamedProperties> info(New<TNamedProperties>());
  // The version has to fit the client's 1.3, or the login below would raise before any property
  // could be read.
  info->Add("serverVersion", Variant("1.3.4"), "");
  info->Add("serverHost", Variant("srv"), "");
  info->Add("systemId", Variant("S1"), "");
  info->Add("systemName", Variant(""), "");
  info->Add("SystemVersion", Variant("7"), "");
  info->Add("serverHasCommand", Variant(true), "");
  op->Info = RefPtr<INamedProperties>(info.get());
  Answer("", {});
  ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
  EXPECT_EQ(session->ServerInfoVersion(), "1.3.4");
  EXPECT_EQ(session->ServerHost(), "srv");
  EXPECT_EQ(session->SystemId(), "S1");
  EXPECT_EQ(session->SystemName(), "Velmoran") << "an empty name counts as none";
  EXPECT_EQ(session->SystemVersion(), "7");
  EXPECT_TRUE(session->ServerHasCommand());
  session->Logout();
  // After the logout the information is gone and the getters fall back to their defaults, as the
  // next two checks show.
  EXPECT_EQ(session->ServerInfo(), nullptr);
  EXPECT_FALSE(session->ServerHasCommand());
  EXPECT_EQ(session->SystemName(), "Velmoran");
}

TEST_F(SessionRules, TheClientVersionCountsAsBuildZero) {
  // The client stands on the left of each comparison and counts as 1.3.0: it equals 1.3.0, is
  // smaller than 1.3.1 and greater than 1.2.9.
  EXPECT_TRUE(TSession::CheckVersion(1, 3, 0, vctExact));
  EXPECT_FALSE(TSession::CheckVersion(1, 3, 1, vctExact));
  EXPECT_TRUE(TSession::CheckVersion(1, 3, 1, vctSmaller));
  EXPECT_TRUE(TSession::CheckVersion(1, 2, 9, vctGreater));
  EXPECT_TRUE(TSession::CheckVersion(1, 3, 0, vctExactAndGreater));
}

TEST_F(SessionRules, AClonesClonesKeepTheOriginsCreatorAndNeverMoveTheCacheRoot) {
  // The creator adds one entry per call and holds this list by reference, so the list is declared
  // before the sessions that may call it.
  std::vector<RefPtr<test::TRecordingSession>> made;
  auto creator = [&made]() {
    made.push_back(RefPtr<test::TRecordingSession>(New<test::TRecordingSession>()));
    made.back()->Info = test::ServerInfoOf("1.3.0", "Other");
    made.back()->LoginRows = {Rows(test::kUserFields, {{"U2", "eve", "", "", "1", ""}})};
    return RefPtr<ISession>(made.back().get());
  };
  TSession origin(creator, nullptr);
  ASSERT_EQ(made.size(), 1u);
  std::unique_ptr<TSession> clone = origin.Clone();
  std::unique_ptr<TSession> cloneOfClone = clone->Clone();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_TRUE(clone->IsClone());
  EXPECT_TRUE(cloneOfClone->IsClone());
  // Entry 0 belongs to the origin, 1 to the clone and 2 to the clone's clone, which shows that
  // each session got a communication session of its own.
  EXPECT_EQ(cloneOfClone->op(), made[2].get());
  // Read before the login: the system name "Other" would show up in the root if a clone's login
  // were allowed to set it.
  const std::string root = Environment().CacheRootDir();
  ASSERT_TRUE(cloneOfClone->Login("host", "eve", "pw", "vel.moran.ac", false));
  EXPECT_EQ(Environment().CacheRootDir(), root);
  // A session made without a creator cannot be cloned.
  EXPECT_THROW(session->Clone(), EClientError);
}

TEST_F(SessionRules, ServerMessagesReachTheHandler) {
  std::vector<std::string> seen;
  // The handler writes to a local list by reference, and that list outlives the session, which is
  // reset before the test ends.
  session->SetOnServerMessage([&seen](IServerMessage* m) { seen.push_back(m->Message()); });
  RefPtr<TServerMessage> message(New<TServerMessage>(7u, std::string("hello")));
  op->GetEventDispatcher()->DoServerMessage(message.get());
  EXPECT_EQ(seen, std::vector<std::string>{"hello"});
  // Gone with the session.
  session.reset();
  // The dispatcher belongs to op and still works, but the session's handler must no longer be
  // reached, so the list stays at one entry.
  op->GetEventDispatcher()->DoServerMessage(message.get());
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(SessionRules, LocalizationLoggingNeedsDeveloperModeWhileLoggedIn) {
  // While nobody is logged in the switch takes effect as set; after a login without developer mode
  // it reads false, and setting it again changes nothing.
  session->SetEnableLocalizationLogging(true);
  EXPECT_TRUE(session->EnableLocalizationLogging());
  Answer("", {});
  ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
  EXPECT_FALSE(session->EnableLocalizationLogging()) << "no developer mode";
  session->SetEnableLocalizationLogging(true);
  EXPECT_FALSE(session->EnableLocalizationLogging());
}

}  // namespace
