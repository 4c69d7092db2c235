// The right "sql" of the logged user: granted by the ACL of the user's own grantee record
// (for the user by name, for one of its groups, or through the right group "Full"), it lets
// SQL statements and procedures through; without it, or denied, the access-denied error
// comes before any request.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/records/contracts/access_denied.h"
#include "client/records/list/data_records.h"
#include "client/session/recording_session.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"
#include "client/session/session_sql.h"
#include "common/model/parameters.h"

using namespace velmoran;
using velmoran::test::Rows;

namespace {

constexpr const char kStaffID[] = "0000000000000000000000000000005F";

class SessionSQLRight : public test::SessionFolders {
protected:
  void TearDown() override {
    fSession.reset();
    SessionFolders::TearDown();
  }
  // Logs "bob" in with the ACL of his grantee record, in the group "staff" when asked.
  void LogIn(const std::string& acl, bool inStaff = false) {
    std::vector<std::string> userFields = test::kUserFields;
    userFields.push_back("ACL");
    fSession.reset();
    fOp = RefPtr<test::TRecordingSession>(New<test::TRecordingSession>());
    fOp->Info = test::ServerInfoOf("1.3.2");
    fOp->LoginRows = {Rows(userFields, {{"U1", "bob", "Bob", "", "1", "en-US", acl}}),
                     Rows(test::kGroupFields, inStaff ? std::vector<std::vector<std::string>>{{kStaffID, "staff"}}
                                                      : std::vector<std::vector<std::string>>{})};
    fSession = std::make_unique<TSession>(RefPtr<ISession>(fOp.get()), nullptr);
    ASSERT_TRUE(fSession->Login("host", "bob", "pw", kCommandApplicationType, false));
  }
  size_t SQLCalls() const {
    size_t n = 0;
    for (const std::string& call : fOp->Calls()) n += call == "ExecuteSQL" || call == "ExecuteSQLProcedure";
    return n;
  }

  RefPtr<test::TRecordingSession> fOp;
  std::unique_ptr<TSession> fSession;
};

TEST_F(SessionSQLRight, TheUsersOwnRecordGrantsTheRight) {
  struct Case {
    const char* acl;
    bool inStaff;
    bool granted;
  };
  const Case cases[] = {
      {"bob:sql", false, true},
      {"bob:Full", false, true},
      {"staff:sql", true, true},
      {"staff:sql;bob:-sql", true, false},
      {"bob:c,w", false, false},
      {"anna:sql", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.acl);
    LogIn(c.acl, c.inStaff);
    RefPtr<TParameters> parameters(New<TParameters>());
    parameters->Add("N", Variant(std::string("a")));
    if (c.granted) {
      EXPECT_EQ(fSession->ExecuteSQL({}, "select NAME from Customer", parameters.get(), nullptr), nullptr);
      EXPECT_EQ(fSession->ExecuteSQLProcedure({}, "TIDY", parameters.get(), nullptr), nullptr);
      EXPECT_EQ(SQLCalls(), 2u);
      EXPECT_EQ(fOp->LastSQL().Text, "TIDY");
    } else {
      try {
        fSession->ExecuteSQL({}, "select NAME from Customer", parameters.get(), nullptr);
        ADD_FAILURE() << "no access-denied error";
      } catch (const EAccessDenied& e) {
        EXPECT_EQ(std::string(e.what()), "You do not have 'Execute SQL/DDL' right granted on Grantee: Bob");
      }
      EXPECT_THROW(fSession->ExecuteSQLProcedure({}, "TIDY", parameters.get(), nullptr), EAccessDenied);
      EXPECT_EQ(SQLCalls(), 0u) << "nothing is sent";
    }
  }
}

}  // namespace
