// The session contract suite runs against the recording fake session.
#include "support/contract_suites/session_contract.h"
#include "common/contracts/fakes/fake_session.h"

using namespace velmoran;

namespace {

// Supplies the session contract suite with a fake session and a login whose answer is known in
// advance.
struct FakeSessionTraits {
  RefPtr<fakes::TFakeSession> session{New<fakes::TFakeSession>()};

  RefPtr<ISession> Session() { return RefPtr<ISession>(session.get()); }
  void Login() {
    TSessionGranteeInfo info;
    info.ID = "0000000000000000000000000000000D";
    info.Name = "anna";
    // The answer must be set before the login, because GranteeLogin copies it into the session.
    session->SetLoginAnswer(ServerSessionID(), info);
    session->GranteeLogin("localhost:8080", "anna", "encrypted", "PC", "UID", "vel.moran.cmd");
  }
  // Login passes this value on as the answer, so the session's ID becomes 99 instead of the
  // default 4711.
  int64_t ServerSessionID() { return 99; }
};

}  // namespace

namespace velmoran::contracts {
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, SessionContract, ::testing::Types<FakeSessionTraits>);
}  // namespace velmoran::contracts

// Checks that the grantee view joins two sources: the identity fields come from the prepared
// answer, the computer and application fields from the login arguments.
TEST(SessionGranteeView, HoldsWhatTheLoginGaveAndReturned) {
  RefPtr<fakes::TFakeSession> session(New<fakes::TFakeSession>());
  TSessionGranteeInfo answer;
  answer.ID = "ID1";
  answer.Name = "anna";
  answer.Label = "Anna A.";
  answer.Email = "anna@example.org";
  answer.DistinguishedName = "cn=anna";
  answer.Description = "d";
  session->SetLoginAnswer(7, answer);
  session->GranteeLogin("host", "anna", "x", "PC-1", "CUID", "vel.moran.cmd");
  RefPtr<ISessionGrantee> g = session->Grantee();
  EXPECT_EQ(g->GetID(), "ID1");
  EXPECT_EQ(g->GetLabel(), "Anna A.");
  EXPECT_EQ(g->GetEmail(), "anna@example.org");
  EXPECT_EQ(g->GetDistinguishedName(), "cn=anna");
  EXPECT_EQ(g->GetDescription(), "d");
  EXPECT_EQ(g->GetGranteeComputer(), "PC-1");
  EXPECT_EQ(g->GetGranteeComputerUID(), "CUID");
  EXPECT_EQ(g->GetGranteeApplicationType(), "vel.moran.cmd");
  // The login time comes from the clock, so only its being set can be checked.
  EXPECT_GT(g->GetGranteeLastLoginAt(), 0);
  // SetLoginAnswer is a test control and leaves no entry.
  EXPECT_EQ(session->Calls(), std::vector<std::string>{"GranteeLogin"});
}
