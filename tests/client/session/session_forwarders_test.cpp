// The requests the session adapts, and those it does not: each reaches the communication
// session's operation with its arguments in order, adapted where the session adapts them. A
// request the session does not adapt is the communication session's own (op()), for the
// session's users and its records alike: it reaches the server as the caller sent it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/session/recording_session.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"
#include "common/base/base_error.h"
#include "common/model/class_definition.h"
#include "common/services/crypto.h"
#include "platform/stream.h"
#include "support/fake_data_class.h"

using namespace velmoran;
using velmoran::test::Rows;

namespace {

// Runs a real TSession over a recording communication session and compares the text log of what it
// passed on, so no server is needed. A test logs in as a member of one group or of none, calls the
// session or its op(), then reads op->Sent(). The session and the fixture share the recorder, so
// its log has to be emptied before the calls under test. The tests cover argument order,
// transactions the session acquires itself, password encryption, calls refused to users who are
// not administrators, and access through the TRecordSession base.
class SessionForwarders : public test::SessionFolders {
protected:
  // The folders come first, so that the session is made when the environment already points at the
  // test's own cache folder.
  void SetUp() override {
    SessionFolders::SetUp();
    op->Info = test::ServerInfoOf("1.3.2");
    session = std::make_unique<TSession>(RefPtr<ISession>(op.get()), nullptr);
  }
  // The session goes before the base puts the saved cache folders back, so whatever it does on its
  // way out still sees the test's folders.
  void TearDown() override {
    session.reset();
    SessionFolders::TearDown();
  }
  // Logs in as a user of the group (none: no group) and forgets what the login sent.
  void LogIn(const std::string& group) {
    // Two answers in the order the login takes them: the user's row, laid out as kUserFields (ID
    // "U1", NAME "bob", DSDN "cn=bob"), then the groups. An empty group gives an answer with the
    // columns but no row.
    op->LoginRows = {Rows(test::kUserFields, {{"U1", "bob", "", "cn=bob", "1", ""}}),
                     Rows(test::kGroupFields, group.empty() ? std::vector<std::vector<std::string>>{}
                                                            : std::vector<std::vector<std::string>>{{group, "G"}})};
    // A failed ASSERT leaves only this helper, not the test that called it: the log is then not
    // cleared and the test runs on.
    ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
    op->ClearSent();
  }

  // Declared before the session, so it is built first and destroyed last.
  RefPtr<test::TRecordingSession> op{New<test::TRecordingSession>()};
  std::unique_ptr<TSession> session;
};

TEST_F(SessionForwarders, EachReachesItsOperationWithItsArgumentsInOrder) {
  LogIn(test::kAdministrators);
  RefPtr<test::TFakeDataClass> notes(New<test::TFakeDataClass>("NOTE"));
  notes->ID = "C1";
  IDataClass* dc = notes.get();
  // The recorder numbers the transactions it hands out, and ClearSent does not restart the count.
  // This one is number 1, so the cases below that pass nullptr and have the session acquire one
  // see acquired2 to acquired5.
  RefPtr<ITransaction> given = op->AcquireTransaction();  // "acquired1" in the log: the given one
  ITransaction* tx = given.get();
  // The expected text of a DataClassAdd case is taken from this definition while the table is
  // built, so it must not change before the calls run.
  TClassDefinition definition;
  struct Case {
    const char* name;
    std::function<void(TSession&)> call;
    std::vector<std::string> sent;
  };
  // The order of the cases matters: one more case that acquires a transaction shifts the numbers
  // expected after it. A null argument is logged as "-". DataClassSaveScript passes its null
  // transaction on and so uses up no number.
  const std::vector<Case> cases = {
      {"RecordsRead",
       [&](TSession& s) { s.op()->RecordsRead(tx, dc, nullptr, true, nullptr, nullptr, 5, false); },
       {"RecordsRead(acquired1,NOTE,-,true,-,-,5,false)"}},
      {"RecordAdd",
       [&](TSession& s) { s.op()->RecordAdd(nullptr, dc, "r1", nullptr, nullptr); },
       {"RecordAdd(-,NOTE,r1,-,-)"}},
      {"RecordEdit",
       [&](TSession& s) { s.op()->RecordEdit(tx, dc, "r1", nullptr, true, nullptr); },
       {"RecordEdit(acquired1,NOTE,r1,-,true,-)"}},
      {"RecordReplace",
       [&](TSession& s) { s.op()->RecordReplace(tx, dc, "r1", "r2", true); },
       {"RecordReplace(acquired1,NOTE,r1,r2,true)"}},
      {"DocumentCheckIn",
       [&](TSession& s) { s.op()->DocumentCheckIn(tx, dc, "d1", "w1", 2, 3, "fixed"); },
       {"DocumentCheckIn(acquired1,NOTE,d1,w1,2,3,fixed)"}},
      {"StoragesRead of a class", [&](TSession& s) { s.StoragesRead(dc); }, {"StoragesRead(C1)"}},
      {"StoragesRead of no class", [&](TSession& s) { s.StoragesRead(nullptr); }, {"StoragesRead()"}},
      {"GeneratorEdit",
       [&](TSession& s) { s.op()->GeneratorEdit("g1", "N", "C", 10, 2, true); },
       {"GeneratorEdit(g1,N,C,10,2,true)"}},
      {"GranteeMembersRead",
       [&](TSession& s) { s.GranteeMembersRead(s.GetLoggedUser().get()); },
       {"GranteeMembersRead(U1,cn=bob)"}},
      {"GranteeMemberOfRead",
       [&](TSession& s) { s.GranteeMemberOfRead(s.GetLoggedUser().get()); },
       {"GranteeMemberOfRead(U1,cn=bob)"}},
      {"GranteeRelationAdd",
       [&](TSession& s) { s.op()->GranteeRelationAdd("member", "group"); },
       {"GranteeRelationAdd(member,group)"}},
      {"RightsOnObjectGrant",
       [&](TSession& s) { s.op()->RightsOnObjectGrant(dc, "o1", "U1", "rw"); },
       {"RightsOnObjectGrant(NOTE,o1,U1,rw)"}},
      {"DataClassAdd in the given transaction",
       [&](TSession& s) { s.DataClassAdd(tx, "C9", nullptr, &definition, "layout", "script", nullptr, nullptr); },
       {"DataClassAdd(acquired1,C9,-," + definition.ToString() + ",layout,script,-,-)"}},
      {"DataClassAdd without a transaction",
       [&](TSession& s) { s.DataClassAdd(nullptr, "C9", nullptr, nullptr, "", "script", nullptr, nullptr); },
       {"DataClassAdd(acquired2,C9,-,-,,script,-,-)"}},
      {"DataClassDelete without a transaction",
       [&](TSession& s) { s.DataClassDelete(nullptr, dc, nullptr); },
       {"DataClassDelete(acquired3,C1,NOTE,-)"}},
      {"DataClassSetMetadata",
       [&](TSession& s) { s.DataClassSetMetadata(nullptr, dc, &definition, "layout", "script"); },
       {"DataClassSetMetadata(acquired4,NOTE,<definition>,layout,script)"}},
      {"DataClassSaveScript keeps the transaction as given",
       [&](TSession& s) { s.DataClassSaveScript(nullptr, dc, "let a = 1;"); },
       {"DataClassSaveScript(-,NOTE,let a = 1;)"}},
      {"DataClassDependencysRead in a new transaction",
       [&](TSession& s) { s.DataClassDependencysRead(dc, TDataClassTypes::DependencyRelation(1)); },
       {"DataClassDependencysRead(acquired5,NOTE,1)"}},
      {"RemarkDelete",
       [&](TSession& s) { s.op()->RemarkDelete(tx, dc, "r1", 2.5); },
       {"RemarkDelete(acquired1,NOTE,r1,2.5)"}},
      {"PostServerMessage",
       [&](TSession& s) {
         RefPtr<TServerMessage> message = New<TServerMessage>(100002u, "hi");
         s.op()->PostServerMessage(9, "bob", "pc", message.get(), true);
       },
       {R"(PostServerMessage(9,bob,pc,{"_type":100002,"_message":"hi"},true))"}},
      {"AppRun",
       [&](TSession& s) {
         std::string result;
         s.op()->AppRun("a1", "App", "{}", "de", true, &result, nullptr);
       },
       {"AppRun(a1,App,{},de,true,result,-)"}},
      {"SettingsUpdate", [&](TSession& s) { s.op()->SettingsUpdate("N", Variant("v")); }, {"SettingsUpdate(N,v)"}},
      {"GetLockedRecords of an administrator", [&](TSession& s) { s.GetLockedRecords(); }, {"GetLockedRecords()"}},
      {"GetLoggedUsers of an administrator", [&](TSession& s) { s.GetLoggedUsers(); }, {"GetLoggedUsers()"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that the comparison covers the whole log: a call that sent an
    // additional request would fail too. Acquiring a transaction leaves no entry of its own.
    op->ClearSent();
    c.call(*session);
    EXPECT_EQ(op->Sent(), c.sent);
  }
}

TEST_F(SessionForwarders, PasswordsTravelEncrypted) {
  LogIn(test::kAdministrators);
  session->GranteeChangePassword("U1", "new-pw", "old-pw");
  session->GranteeResetPassword("U2", "reset-pw");
  const std::vector<std::string> sent = op->Sent();
  ASSERT_EQ(sent.size(), 2u);
  // Comparing with a second CryptPassword call relies on it giving the same text for the same
  // password.
  EXPECT_EQ(sent[0], "GranteeChangePassword(U1," + CryptPassword("new-pw") + "," + CryptPassword("old-pw") + ")");
  EXPECT_EQ(sent[1], "GranteeResetPassword(U2," + CryptPassword("reset-pw") + ")");
  for (const auto& s : sent) {
    // Each password used here ends in "-pw", so this one search finds any of them sent in clear.
    EXPECT_EQ(s.find("-pw"), std::string::npos) << s;
  }
  EXPECT_EQ(DecryptPassword(CryptPassword("new-pw")), "new-pw");
  // A grantee record's form: the grantee's ID, the passwords as above.
  op->ClearSent();
  TRecordSession& records = *session;
  // The logged user is U1, so both requests must carry that ID, taken from the grantee object
  // instead of a string.
  records.GranteeChangePassword(session->GetLoggedUser().get(), "new-pw", "old-pw");
  records.GranteeResetPassword(session->GetLoggedUser().get(), "reset-pw");
  EXPECT_EQ(op->Sent(), std::vector<std::string>({"GranteeChangePassword(U1," + CryptPassword("new-pw") + "," +
                                                      CryptPassword("old-pw") + ")",
                                                  "GranteeResetPassword(U1," + CryptPassword("reset-pw") + ")"}));
}

TEST_F(SessionForwarders, AdministratorOperationsOfOtherUsersSendNothing) {
  // The second round logs in again over the first login, without a logout between.
  for (const std::string group : {"", "00000000000000000000000000000001"}) {
    SCOPED_TRACE(group);
    LogIn(group);
    try {
      // Refused with an exception, while the two reads below are refused by returning null; a
      // caller has to handle both forms.
      session->GranteeResetPassword("U2", "x");
      ADD_FAILURE() << "no error";
    } catch (const EClientError& e) {
      // The text is compared letter by letter, so it must change together with the session's
      // message.
      EXPECT_EQ(e.Message(), "Only administrators can resset user passwords!");
      EXPECT_EQ(e.Severity(), esWarning);
    }
    EXPECT_EQ(session->GetLockedRecords(), nullptr);
    EXPECT_EQ(session->GetLoggedUsers(), nullptr);
    // One check for all three calls: the refusal comes before anything reaches the communication
    // session.
    EXPECT_TRUE(op->Sent().empty());
  }
  // Nobody logged in: the same.
  session->Logout();
  // Drops whatever the logout itself recorded, so that the last check sees only the refused reset.
  op->ClearSent();
  EXPECT_THROW(session->GranteeResetPassword("U2", "x"), EClientError);
  EXPECT_TRUE(op->Sent().empty());
}

TEST_F(SessionForwarders, RecordsReachTheServerThroughTheRecordSession) {
  LogIn("");
  RefPtr<test::TFakeDataClass> notes(New<test::TFakeDataClass>("NOTE"));
  TRecordSession& records = *session;
  // A user without any group may send this, and the null transaction stays null ("-"): op()
  // acquires none for the caller.
  records.op()->RecordEdit(nullptr, notes.get(), "r1", nullptr, false, nullptr);
  EXPECT_EQ(op->Sent(), std::vector<std::string>{"RecordEdit(-,NOTE,r1,-,false,-)"});
  EXPECT_EQ(records.GetLoggedUser()->GetName(), "bob");
  EXPECT_EQ(records.op(), session->op());
  EXPECT_NE(records.op()->AcquireTransaction(), nullptr);
}

}  // namespace
