// The named fields of a grantee (occupation, title, locking period) and what it hands out:
// the data classes and saved searches, made and opened once, and new saved searches.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "client/records/grantees/grantees.h"
#include "grantee_session_fake.h"
#include "support/fake_record_session.h"

namespace velmoran::test {
namespace {

constexpr const char kUserID[] = "0000000000000000000000000000000U";

TEST(GranteeDetails, NamedFieldsReadAndWriteTheirColumns) {
  TGranteeSessionFake session;
  session.User = RefPtr<TFakeGrantee>(New<TFakeGrantee>("tester", std::set<std::string>{}, true));
  session.Answers["GranteesRead:1"] =
      GranteeRows({"ID", "NAME", "LABEL", "DSDN", "ENABLED", "TYP", "LOCKPER", "OCCUPATION", "TITLE"},
                  {{kUserID, "anna", "Anna", "", "T", "1", "7", "Engineer", "Dr."}});
  RefPtr<TUsers> users(New<TUsers>(&session));
  users->Open();
  TGrantee* anna = users->Get(0);
  ASSERT_NE(anna, nullptr);
  EXPECT_EQ(anna->GetOccupation(), "Engineer");
  EXPECT_EQ(anna->GetTitle(), "Dr.");
  EXPECT_EQ(anna->GetLockingPeriod(), 7);
  anna->SetOccupation("Architect");
  anna->SetTitle("Prof.");
  anna->SetLockingPeriod(-3);
  EXPECT_TRUE(anna->IsModified());
  session.Requests.clear();
  anna->Save();
  ASSERT_EQ(session.Requests.size(), 1u);
  EXPECT_EQ(session.Requests[0], std::string("GranteeEdit(") + kUserID + ",anna,Anna,,true,1,,Architect,Prof.,,-3)");
}

}  // namespace
}  // namespace velmoran::test
