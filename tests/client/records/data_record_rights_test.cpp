/*
 * Checks how a data record decides whether the user "tester" holds a right, and what it throws
 * when the right is missing. A test typically builds a DataRecordsFixture, sets the ACLs of the
 * class and the record, and then asks through CheckRightSilent, CheckRight or CheckAnyRight. An
 * evaluation of the ACLs is kept once made, so the order of setting, asking and resetting is part
 * of what is tested. The silent check answers with a bool, while a failed CheckRight or
 * CheckAnyRight throws EAccessDenied, whose text is compared.
 */
#include <gtest/gtest.h>

#include <optional>

#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "data_records_fixture.h"

namespace velmoran::test {
namespace {

// One check of the logged user "tester" on a stored record "first" of NOTE.
struct RightCase {
  const char* name;
  uint32_t flags;                       // class flags (dcfSecurity: records carry an ACL)
  std::optional<std::string> classAcl;  // the class's own ACL; none: an empty one
  std::string recordAcl;
  const char* right;
  // Decides the answer for a code the class does not define: "zz" passes when this is true and
  // fails when it is false, even for a user with Full.
  bool ignoreUnknown;
  bool expected;
  // The rows are positional and these trailing fields have defaults, so a row lists them only up
  // to the last one it needs. A new field belongs at the end, or the existing rows shift.
  bool administrator = false;
  bool recordOff = false;
  bool listOff = false;
  // Becomes the list's DenyRights, which is taken away from what the ACLs grant.
  TRights withheld = TRights();
  bool newRecord = false;
  std::set<std::string> groups = {};
};

const uint32_t kSecured = DataClassFlag(dcfSecurity);

// Neighbouring rows often differ in one input. With "tester:Full" and w withheld by the list, w
// fails but d still passes, so the list removes single rights and not the whole grant.
const RightCase kRightCases[] = {
    {"a class whose ACL is empty grants nothing", 0, std::nullopt, "", "w", true, false},
    {"the class grants w", 0, "tester:w", "", "w", true, true},
    {"the class does not grant d", 0, "tester:w", "", "d", true, false},
    {"a group of the user counts", 0, "staff:w", "", "w", true, true, false, false, false, {}, false, {"staff"}},
    {"the record's ACL adds d to the class's w", kSecured, "tester:w", "tester:d", "d", true, true},
    {"the record denies w, the class grants it: the union holds w", kSecured, "tester:w", "tester:-w", "w", true,
     true},
    {"the record's ACL alone", kSecured, std::nullopt, "tester:w", "w", true, true},
    {"an ACL is ignored without the security flag", 0, std::nullopt, "tester:w", "w", true, false},
    {"the list withholds w", 0, "tester:Full", "", "w", true, false, false, false, false, TRights("w")},
    {"the list withholds only w", 0, "tester:Full", "", "d", true, true, false, false, false, TRights("w")},
    {"switched off on the record, also for an undefined code", 0, std::nullopt, "", "zz", false, true, false, true},
    {"switched off on the list", 0, std::nullopt, "", "zz", false, true, false, false, true},
    {"an administrator holds every right", 0, std::nullopt, "", "zz", false, true, true},
    {"an undefined code is no obstacle when ignored", 0, std::nullopt, "", "zz", true, true},
    {"an undefined code fails when not ignored", 0, "tester:Full", "", "zz", false, false},
    {"a new record of a secured class has the maximum rights", kSecured, std::nullopt, "", "d", true, true, false,
     false, false, {}, true},
};

TEST(DataRecordRights, CheckRightSilentTable) {
  for (const RightCase& c : kRightCases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each row, since a kept evaluation or a list setting would otherwise carry
    // over into the next one.
    DataRecordsFixture fx(c.flags);
    SetClassAcl(*fx.dataClass, c.classAcl.value_or(""));
    fx.session.User->SetAdministrator(c.administrator);
    fx.session.User->Groups = c.groups;
    fx.list->SecurityOff = c.listOff;
    fx.list->DenyRights = c.withheld;
    RefPtr<TDataRecord> r = c.newRecord ? fx.Added("n1") : fx.Stored("n1");
    // Must come before the first check, because the evaluation made there is not renewed by a
    // later SetAcl.
    r->SetAcl(c.recordAcl);
    // Called only to switch off: the calls are counted, and a false here would take the count
    // below 0.
    if (c.recordOff) r->SetDisableSecurity(true);
    EXPECT_EQ(r->CheckRightSilent(c.right, c.ignoreUnknown), c.expected);
  }
}

// The class grants nothing, so w passes only while the checks are off. The count runs 2, then 1
// (still off), then 0 (checks on), then -1, and the last true brings it back only to 0.
TEST(DataRecordRights, SwitchingOffNests) {
  DataRecordsFixture fx(0);
  SetClassAcl(*fx.dataClass, "");
  RefPtr<TDataRecord> r = fx.Stored("n1");
  r->SetDisableSecurity(true);
  r->SetDisableSecurity(true);
  r->SetDisableSecurity(false);
  EXPECT_TRUE(r->CheckRightSilent("w", true));
  r->SetDisableSecurity(false);
  EXPECT_FALSE(r->CheckRightSilent("w", true));
  r->SetDisableSecurity(false);  // unbalanced: the checks stay on until it is above 0 again
  r->SetDisableSecurity(true);
  EXPECT_FALSE(r->CheckRightSilent("w", true));
}

// The class grants nothing and carries the security flag, so the answer depends on the record's
// ACL alone.
TEST(DataRecordRights, ResetSecurityReadsTheChangedAcl) {
  DataRecordsFixture fx(kSecured);
  SetClassAcl(*fx.dataClass, "");
  RefPtr<TDataRecord> r = fx.Stored("n1");
  r->SetAcl("tester:w");
  EXPECT_TRUE(r->CheckRightSilent("w", true));
  r->SetAcl("");
  EXPECT_TRUE(r->CheckRightSilent("w", true));  // the evaluation is kept
  r->ResetSecurity();
  EXPECT_FALSE(r->CheckRightSilent("w", true));
}

// A record's evaluation reaches its class's current one: the class's ACL changed and its
// evaluation made anew after the record's was made (the old one is gone by then).
TEST(DataRecordRights, ARecordsEvaluationFollowsItsClassAfterTheClassReset) {
  DataRecordsFixture fx(kSecured);
  SetClassAcl(*fx.dataClass, "");
  RefPtr<TDataRecord> r = fx.Stored("n1");
  // The record grants nothing itself, so any right found below can only come from the class.
  r->SetAcl("");
  EXPECT_FALSE(r->CheckRightSilent("d", true));  // the record's evaluation exists now
  SetClassAcl(*fx.dataClass, "tester:d");
  EXPECT_TRUE(r->CheckRightSilent("d", true));
  // The pointer is held across the next change of the class's ACL, to show that the same
  // evaluation object gives the new answer without a reset of the record.
  TSecurity* own = r->Security();
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->EffectiveAllowedRights(own->Grantee()).Have("d")) << "the class's rights reach the record's";
  SetClassAcl(*fx.dataClass, "tester:w");
  EXPECT_FALSE(own->EffectiveAllowedRights(own->Grantee()).Have("d"));
  EXPECT_TRUE(own->EffectiveAllowedRights(own->Grantee()).Have("w"));
}

// The rights a class offers carry its current label once its evaluation is reset; a record's
// evaluation made before keeps the table it was made with.
TEST(DataRecordRights, TheClassResetDropsTheRightInfos) {
  DataRecordsFixture fx(kSecured);
  // The label is set before SetClassAcl, whose reset makes the next table of rights be built with
  // "Alpha".
  fx.dataClass->SetLabel("Alpha");
  SetClassAcl(*fx.dataClass, "");  // grants nothing; reset
  EXPECT_EQ(fx.dataClass->AvailableRights()->GetByRight("c")->Label(), "Create Alpha");
  RefPtr<TDataRecord> r = fx.Stored("n1");
  r->SetAcl("tester:w");
  TSecurity* own = r->Security();
  ASSERT_NE(own, nullptr);
  fx.dataClass->SetLabel("Beta");
  EXPECT_EQ(fx.dataClass->AvailableRights()->GetByRight("c")->Label(), "Create Alpha") << "kept until the reset";
  fx.dataClass->ResetSecurity();
  EXPECT_EQ(fx.dataClass->AvailableRights()->GetByRight("c")->Label(), "Create Beta");
  ASSERT_NE(own->AvailableRights(), nullptr);
  EXPECT_EQ(own->AvailableRights()->GetByRight("c")->Label(), "Create Alpha");
  EXPECT_TRUE(own->MaximumRights().Have("d"));
  EXPECT_TRUE(r->CheckRightSilent("w", true));
  try {
    // The message is built from the class's current table and says "Delete Beta", although the
    // record's own evaluation still holds the "Alpha" labels.
    r->CheckRight("d", false);
    ADD_FAILURE() << "nothing raised";
  } catch (const EAccessDenied& e) {
    EXPECT_EQ(e.Message(), "You do not have 'Delete Beta' right granted on NOTE: first");
  }
}

// The error texts, with the class security granting nothing.
struct MessageCase {
  const char* name;
  std::string caption;
  // A callable, so that a case can choose between CheckRight and the two overloads of
  // CheckAnyRight, one taking a vector and one a comma list.
  std::function<void(TDataRecord&)> check;
  const char* expected;
};

TEST(DataRecordRights, MissingRightMessages) {
  // A defined code appears in the text by its label and an undefined one in a list by the bare
  // code. The trailing comma of "w,d," adds no third entry.
  const MessageCase cases[] = {
      {"a known code", "first", [](TDataRecord& r) { r.CheckRight("w", true); },
       "You do not have 'Change NOTE' right granted on NOTE: first"},
      {"an empty caption leaves out the colon", "", [](TDataRecord& r) { r.CheckRight("d", false); },
       "You do not have 'Delete NOTE' right granted on NOTE"},
      {"an undefined code", "first", [](TDataRecord& r) { r.CheckRight("zz", false); },
       "Right 'zz' is not defined for NOTE"},
      {"any of no rights", "first", [](TDataRecord& r) { r.CheckAnyRight(std::vector<std::string>{}, true); },
       "You do not have '' right granted on NOTE: first"},
      {"any of a known and an undefined code", "first",
       [](TDataRecord& r) { r.CheckAnyRight(std::vector<std::string>{"w", "zz"}, false); },
       "You do not have 'Change NOTE, zz' right granted on NOTE: first"},
      {"any of a comma list", "first", [](TDataRecord& r) { r.CheckAnyRight(std::string("w,d,"), true); },
       "You do not have 'Change NOTE, Delete NOTE' right granted on NOTE: first"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecordsFixture fx(0);
    SetClassAcl(*fx.dataClass, "");
    RefPtr<TDataRecord> r = fx.Stored("n1");
    // NAME supplies the caption at the end of the message. It is written for each case, because
    // the stored record already has "first" there.
    r->InternalSetValueByIndex(r->IndexOfField("NAME"), Variant(c.caption), false);
    try {
      c.check(*r);
      ADD_FAILURE() << "nothing raised";
    } catch (const EAccessDenied& e) {
      EXPECT_EQ(e.Message(), c.expected);
    }
  }
}

// The class grants only d: the list w, d passes on its second code, and "zz" alone passes because
// unknown codes are ignored.
TEST(DataRecordRights, AnyRightPassesOnTheFirstHeldOrIgnoredCode) {
  DataRecordsFixture fx(0);
  SetClassAcl(*fx.dataClass, "tester:d");
  RefPtr<TDataRecord> r = fx.Stored("n1");
  EXPECT_TRUE(r->CheckAnyRight(std::vector<std::string>{"w", "d"}, false));
  EXPECT_TRUE(r->CheckAnyRight(std::vector<std::string>{"zz"}, true));
  EXPECT_TRUE(r->CheckRight("d", false));
}

TEST(DataRecordRights, ReplaceChecksTheRightBeforeTheRequest) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Stored("n1");
  RefPtr<TDataRecord> other = fx.Stored("n2");
  r->Replace(other.get(), true);
  ASSERT_EQ(fx.session.Log().size(), 1u);
  // rfind with position 0 is a prefix test, so whatever follows NEW_ID in the request is not
  // compared.
  EXPECT_EQ(fx.session.Log()[0].rfind("/record/replace tid=0 CLS=NOTE ID=n1 NEW_ID=n2", 0), 0u) << fx.session.Log()[0];
  // The log is emptied so that an empty log after the exception proves the refused call sent
  // nothing.
  fx.session.ClearLog();
  fx.list->DenyRights = TRights("w");
  EXPECT_THROW(r->Replace(other.get(), false), EAccessDenied);
  EXPECT_TRUE(fx.session.Log().empty());
}

}  // namespace
}  // namespace velmoran::test
