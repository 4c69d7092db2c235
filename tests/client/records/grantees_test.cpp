/*
 * Runs grantee lists, single grantees and membership lists against a recording session and
 * compares the requests they cause. A test first puts rows into session.Answers under the
 * request's name and its first argument, then opens a list or asks a grantee for its memberships,
 * which fetches those rows; what it does next lands as text in session.Requests. Answers have to
 * be in place before the read they serve, and the reads of the setup stay in the log until it is
 * cleared. The session belongs to the fixture, so the lists a test makes share it and are gone
 * before it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/records/grantees/grantees.h"
#include "client/records/classes/data_class.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "data_records_fixture.h"
#include "grantee_session_fake.h"

namespace velmoran::test {
namespace {

// Column order for the rows below: GranteeRows stores texts by position, so a row has to list its
// values in exactly this order. In TYP "1" is a user and "2" a group, ENABLED holds "T" or "F",
// and LOCKPER is a number as text.
const std::vector<std::string> kFields = {"ID", "NAME", "LABEL", "DSDN", "ENABLED", "TYP", "LOCKPER"};
constexpr const char kGroupID[] = "0000000000000000000000000000000G";
constexpr const char kUserID[] = "0000000000000000000000000000000U";

class Grantees : public ::testing::Test {
protected:
  // The tests act as this user. AMissingRightStopsTheRequest replaces it by one made from the name
  // alone, so a test about refused rights has to set its own user before it acts.
  Grantees() { session.User = RefPtr<TFakeGrantee>(New<TFakeGrantee>("tester", std::set<std::string>{}, true)); }

  // The users "anna" and "bob", read.
  RefPtr<TUsers> OpenUsers() {
    // The key is the request's name and the type as text, so "GranteesRead:1" serves the users
    // list. The rows differ in what an edit request shows: anna is enabled and has no
    // distinguished name, bob is disabled, has "cn=bob" and a locking period of 7.
    session.Answers["GranteesRead:1"] =
        GranteeRows(kFields, {{kUserID, "anna", "Anna", "", "T", "1", "0"},
                              {"0000000000000000000000000000000B", "bob", "Bob", "cn=bob", "F", "1", "7"}});
    RefPtr<TUsers> users(New<TUsers>(&session));
    users->Open();
    // Open has just logged GranteesRead(1). Clearing it lets a test compare the log with its own
    // requests, but it also drops whatever was logged before OpenUsers was called.
    session.Requests.clear();
    return users;
  }

  TGranteeSessionFake session;
};

// The list decides the class and type of what it adds: TGrantees gives a TGrantee of type 0,
// TUsers a TUser of type 1, TGroups a TGroup of type 2. The other defaults are the same for the
// three, and adding sends nothing.
TEST_F(Grantees, ANewGranteeHasTheDefaultsOfItsList) {
  struct Case {
    const char* name;
    RefPtr<TGrantees> list;
    int16_t type;
    const char* kind;
  };
  const Case cases[] = {
      {"every grantee", RefPtr<TGrantees>(New<TGrantees>(&session)), 0, "TGrantee"},
      {"users", RefPtr<TGrantees>(New<TUsers>(&session)), 1, "TUser"},
      {"groups", RefPtr<TGrantees>(New<TGroups>(&session)), 2, "TGroup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TGrantee> grantee = c.list->Add();
    EXPECT_EQ(grantee->ClassName(), c.kind);
    EXPECT_TRUE(grantee->Enabled());
    EXPECT_EQ(grantee->Name(), "grantee");
    EXPECT_EQ(grantee->GetLabel(), "new grantee");
    EXPECT_EQ(grantee->GranteeType(), c.type);
    EXPECT_EQ(grantee->LockingPeriod(), 0);
    EXPECT_EQ(grantee->ObjectType(), "GRANTEE");
  }
  EXPECT_TRUE(session.Requests.empty());
}

// Every add of a list gives an enabled grantee: the list's own Add, the data-record list's
// AddRecord and the record list's Add reached through its base.
TEST_F(Grantees, EveryAddGivesAnEnabledGrantee) {
  RefPtr<TUsers> users(New<TUsers>(&session));
  const struct {
    const char* form;
    std::function<RefPtr<TRecord>()> add;
  } forms[] = {
      {"Add()", [&] { return users->Add(); }},
      {"AddRecord()", [&] { return RefPtr<TRecord>(users->AddRecord()); }},
      {"TRecords::Add()", [&] { return static_cast<TRecords&>(*users).Add(); }},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.form);
    RefPtr<TRecord> record = f.add();
    auto* user = dynamic_cast<TUser*>(record.get());
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->GetEnabled());
    EXPECT_EQ(user->GetValueByName("ENABLED").AsString(), "T");
    EXPECT_EQ(user->GranteeType(), 1);
  }
  EXPECT_EQ(users->Count(), 3);
  EXPECT_TRUE(session.Requests.empty());
}

TEST_F(Grantees, ANamedGranteeReachesTheServerOnlyWhenSaved) {
  RefPtr<TGroups> groups(New<TGroups>(&session));
  RefPtr<TGrantee> group = groups->Add("staff", "The staff");
  EXPECT_TRUE(session.Requests.empty());
  group->Save();
  ASSERT_EQ(session.Requests.size(), 1u);
  // The values follow the order of Values in the session fake: ID, name, label, an empty
  // distinguished name, enabled, type 2, four empty texts (description, occupation, title, email)
  // and the locking period 0. The ID is taken from the group, since it exists before the save.
  EXPECT_EQ(session.Requests[0], "GranteeAdd(" + group->ID() + ",staff,The staff,,true,2,,,,,0)");
  EXPECT_EQ(group->Status(), usUnmodified);
}

// Save on a stored grantee does not depend on a change: the first call sends bob as he was read,
// the second sends the new label. Both requests carry the full set of values, not just the changed
// one.
TEST_F(Grantees, SavingAStoredGranteeAlwaysSendsAnEdit) {
  RefPtr<TUsers> users = OpenUsers();
  TUser* bob = users->Get(1);
  bob->Save();
  bob->SetLabel("Robert");
  bob->Save();
  EXPECT_EQ(session.Requests, (std::vector<std::string>{
                                  "GranteeEdit(0000000000000000000000000000000B,bob,Bob,cn=bob,false,1,,,,,7)",
                                  "GranteeEdit(0000000000000000000000000000000B,bob,Robert,cn=bob,false,1,,,,,7)"}));
}

// A grantee's save and delete send their grantee request and nothing of the record road:
// no permanent-change event, no creation or modification date or modifier set; the save and
// delete events of any record are raised.
TEST_F(Grantees, SaveAndDeleteTakeOnlyTheGranteeRequest) {
  struct Case {
    const char* name;
    bool fresh;  // a new grantee, else the stored "anna"
    bool remove;  // deleted, else saved
    std::string request;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"add", true, false, "GranteeAdd(", {"list:BeforeSave", "list:AfterSave"}},
      {"edit", false, false, "GranteeEdit(", {"list:BeforeSave", "list:AfterSave"}},
      {"delete", false, true, "GranteeDelete(", {"list:BeforeDelete", "list:AfterDelete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened anew for each case, because a case changes the list: the counts at the end start from
    // two users, so a delete leaves 1, an edit 2 and an add 3.
    RefPtr<TUsers> users = OpenUsers();
    // Held by a counted pointer: the delete takes anna out of the list, and her fields are still
    // read after that.
    RefPtr<TGrantee> grantee = c.fresh ? users->Add("carl", "Carl") : RefPtr<TGrantee>(users->Get(0));
    testing::EventLog events;
    RefPtr<TPermanentRecorder> recorder = New<TPermanentRecorder>("list", &events);
    users->Subscribe(recorder.get(), true);
    const std::vector<std::string> system = {"CDAT", "MDAT", "MUSR"};
    std::vector<Variant> before;
    for (const std::string& field : system) before.push_back(grantee->GetValueByName(field));
    if (c.remove)
      grantee->Delete();
    else
      grantee->Save();
    ASSERT_EQ(session.Requests.size(), 1u);
    EXPECT_EQ(session.Requests[0].rfind(c.request, 0), 0u) << session.Requests[0];
    std::vector<std::string> heard;
    // Keeps the event texts that mention Permanent, Save or Delete and drops the rest. A
    // permanent-change event would stay in the list and break the comparison, which is how its
    // absence is proved.
    for (const std::string& e : events)
      if (e.find("Permanent") != std::string::npos || e.find("Save") != std::string::npos ||
          e.find("Delete") != std::string::npos)
        heard.push_back(e);
    EXPECT_EQ(heard, c.events);
    for (size_t k = 0; k < system.size(); ++k)
      EXPECT_TRUE(TVarUtils::IsSame(grantee->GetValueByName(system[k]), before[k])) << system[k];
    EXPECT_EQ(users->Count(), c.remove ? 1 : c.fresh ? 3 : 2);
    users->Unsubscribe(recorder.get());
  }
}

// The name of a stored grantee is fixed: setting the same name passes, a different one raises
// EAccessDenied and leaves "anna" in place. A grantee just added may still be renamed.
TEST_F(Grantees, AStoredGranteeKeepsItsName) {
  RefPtr<TUsers> users = OpenUsers();
  TUser* anna = users->Get(0);
  EXPECT_NO_THROW(anna->SetName("anna"));
  EXPECT_THROW(anna->SetName("annie"), EAccessDenied);
  EXPECT_EQ(anna->Name(), "anna");
  RefPtr<TGrantee> fresh = users->Add();
  fresh->SetName("carl");
  EXPECT_EQ(fresh->Name(), "carl");
}

TEST_F(Grantees, OnlyAStoredGranteeIsDeletedOnTheServer) {
  RefPtr<TUsers> users = OpenUsers();
  RefPtr<TGrantee> fresh = users->Add("carl", "Carl");
  fresh->Delete();
  EXPECT_TRUE(session.Requests.empty());
  users->Get(0)->Delete();
  EXPECT_EQ(session.Requests, (std::vector<std::string>{std::string("GranteeDelete(") + kUserID + ")"}));
  // Two users read, carl added and removed, anna deleted: one is left, and bob has moved up to
  // index 0.
  ASSERT_EQ(users->Count(), 1);
  EXPECT_EQ(users->Get(0)->Name(), "bob");
}

TEST_F(Grantees, ARefusedAddLeavesTheGranteeNew) {
  RefPtr<TUsers> users(New<TUsers>(&session));
  RefPtr<TGrantee> fresh = users->Add("carl", "Carl");
  // The fake logs the request first and then raises this text, once. The failed save must leave
  // the status at usNew, since the server has not taken the grantee.
  session.Refusals["GranteeAdd"] = "refused";
  EXPECT_THROW(fresh->Save(), Exception);
  EXPECT_EQ(fresh->Status(), usNew);
}

TEST_F(Grantees, AMissingRightStopsTheRequest) {
  session.User = RefPtr<TFakeGrantee>(New<TFakeGrantee>("tester"));
  RefPtr<TUsers> users = OpenUsers();
  // The grantee class as the server sends it: stored, with the user's ACL.
  TDataClass* granteeClass = users->DataClass();
  // Status and ACL are set first, ResetSecurity comes after them, and only then do the cases act.
  // With "tester:r" as the ACL, the edit, the delete and the add are refused to this user.
  granteeClass->SetStatus(usUnmodified);
  granteeClass->SetAcl("tester:r");
  granteeClass->ResetSecurity();
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"edit", [&] { users->Get(0)->Save(); }},
      {"delete", [&] { users->Get(0)->Delete(); }},
      {"add", [&] { users->Add("carl", "Carl")->Save(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(c.act(), EAccessDenied);
  }
  EXPECT_TRUE(session.Requests.empty());
  // The two users read and carl, whose Add passed while his Save was refused; the refused delete
  // left anna in the list.
  EXPECT_EQ(users->Count(), 3);
}

TEST_F(Grantees, ListsOpenOnceThroughTheirOwnRequest) {
  session.Answers["GranteeMembersRead:" + std::string(kGroupID)] = GranteeRows(
      kFields,
      {{"0000000000000000000000000000000C", "carl", "", "", "T", "1", "0"}, {kUserID, "anna", "", "", "T", "1", "0"}});
  RefPtr<TGroups> groups(New<TGroups>(&session));
  // No answer is set for type 2 yet, so this list opens empty, but its read is logged.
  groups->Open();
  RefPtr<TGrantees> all(New<TGrantees>(&session));
  all->Open();
  all->Open();
  session.Answers["GranteesRead:2"] = GranteeRows(kFields, {{kGroupID, "staff", "", "cn=staff", "T", "2", "0"}});
  RefPtr<TGroups> staff(New<TGroups>(&session));
  staff->Open();
  // Asking for the members is what reads them, with the group's ID and distinguished name; the
  // second call below returns the same list without a request.
  TGranteeMembers* members = staff->Get(0)->GetGranteeMembers();
  ASSERT_EQ(members->Count(), 2);
  // carl before anna: the order of the answer is kept, not sorted by name.
  EXPECT_EQ(members->Get(0)->Name(), "carl");
  EXPECT_EQ(members->Get(1)->Name(), "anna");
  EXPECT_EQ(staff->Get(0)->GetGranteeMembers(), members);
  EXPECT_EQ(session.Requests, (std::vector<std::string>{"GranteesRead(2)", "GranteesRead(0)", "GranteesRead(2)",
                                                        std::string("GranteeMembersRead(") + kGroupID + ",cn=staff)"}));
}

// A membership list knows the grantee whose list it is and what it holds, also in a list made
// from it; a list held past its grantee answers none.
TEST_F(Grantees, AMembershipListKnowsItsGranteeWhileTheGranteeLives) {
  session.Answers["GranteesRead:2"] = GranteeRows(kFields, {{kGroupID, "staff", "", "cn=staff", "T", "2", "0"}});
  RefPtr<TGroups> groups(New<TGroups>(&session));
  groups->Open();
  TGroup* staff = groups->Get(0);
  struct Case {
    const char* name;
    TGranteeMembers* list;
    TGranteeContext context;
  };
  const Case cases[] = {
      {"members", staff->GetGranteeMembers(), TGranteeContext::mctxMembers},
      {"member of", staff->GetGranteeMemberOf(), TGranteeContext::mctxMemberOf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.list->Grantee(), staff);
    EXPECT_EQ(c.list->GranteeContext(), c.context);
    EXPECT_EQ(c.list->Owner().id, kGroupID);
    EXPECT_EQ(c.list->Owner().distinguishedName, "cn=staff");
    RefPtr<TRecords> made = c.list->CreateRecords();
    auto* kin = dynamic_cast<TGranteeMembers*>(made.get());
    ASSERT_NE(kin, nullptr);
    EXPECT_EQ(kin->Grantee(), staff) << "the same grantee and context";
    EXPECT_EQ(kin->GranteeContext(), c.context);
  }

  // The constructor form: the grantee's class, ID and distinguished name.
  RefPtr<TGranteeMembers> own(New<TGranteeMembers>(&session, staff, TGranteeContext::mctxMembers));
  EXPECT_EQ(own->Grantee(), staff);
  EXPECT_EQ(own->DataClass(), staff->DataClass());
  EXPECT_EQ(own->Owner().id, kGroupID);
  EXPECT_EQ(own->Owner().distinguishedName, "cn=staff");

  // Assign takes the grantee and context of the source.
  RefPtr<TGranteeMembers> taken(New<TGranteeMembers>(&session, groups->DataClass(), TGranteeOwner{}));
  EXPECT_EQ(taken->Grantee(), nullptr) << "made without a grantee";
  taken->Assign(staff->GetGranteeMemberOf());
  EXPECT_EQ(taken->Grantee(), staff);
  EXPECT_EQ(taken->GranteeContext(), TGranteeContext::mctxMemberOf);

  // The lists held past their grantee answer none (and nothing reads the grantee's memory).
  RefPtr<TGranteeMembers> held(staff->GetGranteeMembers());
  RefPtr<TRecords> heldKin = held->CreateRecords();
  // staff is a plain pointer to a group that the groups list holds, so it is cleared before that
  // list is released. The membership lists do not keep the group alive, which is why they can
  // answer null afterwards.
  staff = nullptr;
  groups = nullptr;
  EXPECT_EQ(held->Grantee(), nullptr);
  // The context is kept by the list itself and stays after the grantee is gone.
  EXPECT_EQ(held->GranteeContext(), TGranteeContext::mctxMembers);
  EXPECT_EQ(static_cast<TGranteeMembers&>(*heldKin).Grantee(), nullptr);
  EXPECT_EQ(own->Grantee(), nullptr);
  EXPECT_EQ(taken->Grantee(), nullptr);
}

TEST_F(Grantees, AMembershipIsSentMemberFirstFromEitherSide) {
  session.Answers["GranteesRead:2"] = GranteeRows(kFields, {{kGroupID, "staff", "", "", "T", "2", "0"}});
  RefPtr<TGroups> groups(New<TGroups>(&session));
  groups->Open();
  RefPtr<TUsers> users = OpenUsers();
  // The member goes first whichever side adds: here the group takes the user, in the next line the
  // user takes the group, and both log the same pair.
  groups->Get(0)->GetGranteeMembers()->Add(users->Get(0));
  users->Get(0)->GetGranteeMemberOf()->Add(groups->Get(0));
  const std::string pair = std::string("GranteeRelationAdd(") + kUserID + "," + kGroupID + ")";
  // OpenUsers cleared the log after the groups were read, so it starts with the members read. The
  // distinguished names are empty, which leaves a comma before the closing bracket.
  EXPECT_EQ(session.Requests, (std::vector<std::string>{std::string("GranteeMembersRead(") + kGroupID + ",)", pair,
                                                        std::string("GranteeMemberOfRead(") + kUserID + ",)", pair}));
  EXPECT_EQ(groups->Get(0)->GetGranteeMembers()->Get(0)->Name(), "anna");
}

TEST_F(Grantees, MembershipRowsAreRemovedButNeverEdited) {
  const std::string everyone = kEveryoneGroupID;
  session.Answers["GranteeMemberOfRead:" + std::string(kUserID)] =
      GranteeRows(kFields, {{everyone, "all", "", "", "T", "2", "0"}, {kGroupID, "staff", "", "", "T", "2", "0"}});
  session.Answers["GranteeMembersRead:" + everyone] = GranteeRows(kFields, {{kUserID, "anna", "", "", "T", "1", "0"}});
  RefPtr<TUsers> users = OpenUsers();
  TGranteeMembers* groups = users->Get(0)->GetGranteeMemberOf();
  EXPECT_THROW(groups->Get(1)->Save(), EAssertionFailed);
  try {
    groups->Get(0)->Delete();
    ADD_FAILURE() << "the group Everyone left";
  } catch (const EClientError& e) {
    EXPECT_EQ(std::string(e.what()).find("You cannot delete 'Everyone' group "), 0u) << e.what();
  }
  // The refused delete left Everyone at index 0, so staff is still at 1. What goes out is a
  // relation delete, not a delete of the group.
  groups->Get(1)->Delete();
  // The same rule from the other side: a group made outside a list is given the ID of Everyone,
  // its members are read, and removing anna from them is refused too.
  RefPtr<TGrantee> all = New<TGroup>(&session, users->DataClass(), nullptr);
  all->SetValueByName("ID", Variant(everyone));
  EXPECT_THROW(all->GetGranteeMembers()->Get(0)->Delete(), EClientError);
  EXPECT_EQ(groups->Count(), 1);
  EXPECT_EQ(session.Requests.back(), "GranteeMembersRead(" + everyone + ",)");
  // The log holds the member-of read at 0, this delete at 1 and the read of Everyone's members at
  // 2. As that read is the last entry, neither refused delete was sent.
  EXPECT_EQ(session.Requests[1], std::string("GranteeRelationDelete(") + kUserID + "," + kGroupID + ")");
}

TEST_F(Grantees, AdministratorsAndDevelopersFollowTheirGroups) {
  struct Case {
    const char* name;
    std::string userName;
    std::string type;
    std::vector<std::string> groupIDs;
    bool administrator, developer;
    size_t requests;
  };
  // The last number counts the member-of reads a case causes. A user costs one, also ROOT, who is
  // both without belonging to a group; a group costs none, and the name root does not help it.
  const Case cases[] = {
      {"ROOT in capitals is both", "ROOT", "1", {}, true, true, 1},
      {"a group named root is neither", "root", "2", {}, false, false, 0},
      {"a member of the administrators", "anna", "1", {kAdministratorsGroupID}, true, false, 1},
      {"a member of the developers", "anna", "1", {kDevelopersGroupID}, false, true, 1},
      {"a member of no group", "anna", "1", {}, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session.Requests.clear();
    std::vector<std::vector<std::string>> rows;
    // The group's name is a plain "g", so only its ID can tell the administrators and the
    // developers from other groups.
    for (const std::string& id : c.groupIDs) rows.push_back({id, "g", "", "", "T", "2", "0"});
    session.Answers["GranteeMemberOfRead:" + std::string(kUserID)] = GranteeRows(kFields, rows);
    session.Answers["GranteesRead:0"] = GranteeRows(kFields, {{kUserID, c.userName, "", "", "T", c.type, "0"}});
    RefPtr<TGrantees> all(New<TGrantees>(&session));
    all->Open();
    TGrantee* grantee = all->Get(0);
    EXPECT_EQ(grantee->IsAdministrator(), c.administrator);
    EXPECT_EQ(grantee->IsDeveloper(), c.developer);
    EXPECT_EQ(grantee->IsAdministrator(), c.administrator);
    EXPECT_EQ(session.Requests.size(), c.requests + 1) << "the member-of list is read at most once";
  }
}

TEST_F(Grantees, MembershipIsByTheExactGroupName) {
  session.Answers["GranteeMemberOfRead:" + std::string(kUserID)] =
      GranteeRows(kFields, {{kGroupID, "Staff", "", "", "T", "2", "0"}});
  RefPtr<TUsers> users = OpenUsers();
  EXPECT_TRUE(users->Get(0)->IsMemberOf("Staff"));
  EXPECT_FALSE(users->Get(0)->IsMemberOf("staff"));
}

TEST_F(Grantees, TheLoggedUserBelongsOnlyToTheGroupsItWasLoadedWith) {
  RefPtr<IData> row = GranteeRows(kFields, {{kUserID, "anna", "", "", "T", "1", "0"}});
  RefPtr<TUser> without = TUser::Create(&session);
  // The third argument is the table of the user's groups. With null the user belongs to none and
  // does not ask the server for them later, unlike a user read by a list.
  without->Load(row.get(), 0, nullptr);
  RefPtr<TUser> with = TUser::Create(&session);
  with->Load(row.get(), 0, GranteeRows({"ID", "NAME", "TYP"}, {{kAdministratorsGroupID, "admin", "2"}}).get());
  EXPECT_FALSE(without->IsAdministrator());
  EXPECT_FALSE(without->IsMemberOf("admin"));
  EXPECT_TRUE(with->IsAdministrator());
  EXPECT_TRUE(with->IsMemberOf("admin"));
  EXPECT_TRUE(session.Requests.empty());
}

// A grantee made outside any list is of the kind asked for, on a bootstrap grantee class of
// its own, without a request.
TEST_F(Grantees, AGranteeMadeOutsideAListIsOfTheKindAskedFor) {
  struct Case {
    const char* name;
    std::function<RefPtr<TGrantee>()> create;
    const char* kind;
  };
  const Case cases[] = {
      {"grantee", [&] { return TGrantee::Create(&session); }, "TGrantee"},
      {"group", [&] { return RefPtr<TGrantee>(TGrantee::Create<TGroup>(&session)); }, "TGroup"},
      {"user", [&] { return RefPtr<TGrantee>(TGrantee::Create<TUser>(&session)); }, "TUser"},
      {"the session's user", [&] { return RefPtr<TGrantee>(TUser::Create(&session)); }, "TUser"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TGrantee> grantee = c.create();
    EXPECT_EQ(grantee->ClassName(), c.kind);
    EXPECT_EQ(grantee->Records(), nullptr);
    ASSERT_NE(grantee->DataClass(), nullptr);
    EXPECT_EQ(grantee->DataClass()->GetName(), kGranteeClassName);
    grantee->SetText(TGrantee::gfName, "carl");
    EXPECT_EQ(grantee->Name(), "carl") << "the fields of the grantee class";
  }
  // Both grantees live until the end of this statement, so their classes exist at the same time
  // and different addresses mean two classes.
  EXPECT_NE(TGrantee::Create(&session)->DataClass(), TGrantee::Create(&session)->DataClass()) << "a class each";
  EXPECT_TRUE(session.Requests.empty());
}

TEST_F(Grantees, GranteesAreAddedNotAppendedAndAssignedOnlyFromGrantees) {
  RefPtr<TUsers> users = OpenUsers();
  try {
    users->Append(users->Get(0), true, false, true);
    ADD_FAILURE() << "appended";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Instead of TUsers.Append(grantee) use TUsers.Add(grantee).");
  }
  RefPtr<TGroups> groups(New<TGroups>(&session));
  EXPECT_NO_THROW(groups->Assign(users.get()));
}

TEST_F(Grantees, PasswordsAndLanguageGoToTheSession) {
  RefPtr<TUsers> users = OpenUsers();
  users->Get(0)->ChangePassword("new", "old");
  users->Get(0)->ResetPassword("reset");
  users->Get(0)->ChangeLanguage("de-DE");
  const std::string id = kUserID;
  // The new password comes before the old one. The password requests are made on the session
  // itself and the language request through op(), but they share one log, so their order can be
  // compared.
  EXPECT_EQ(session.Requests, (std::vector<std::string>{"GranteeChangePassword(" + id + ",new,old)",
                                                        "GranteeResetPassword(" + id + ",reset)",
                                                        "GranteeChangeLanguage(" + id + ",de-DE)"}));
}

// A user of a users list is a user of the server (IUser): its language is LANG, and a change
// of language goes to the session and leaves LANG as it is. The lists are grantee lists.
TEST_F(Grantees, AUserAnswersItsLanguageThroughItsInterface) {
  // kFields has no LANG column, so this answer has a table of its own; bob's empty text must come
  // back as an empty language.
  session.Answers["GranteesRead:1"] =
      GranteeRows({"ID", "NAME", "TYP", "LANG"},
                  {{kUserID, "anna", "1", "de-DE"}, {"0000000000000000000000000000000B", "bob", "1", ""}});
  RefPtr<TUsers> users(New<TUsers>(&session));
  users->Open();
  session.Requests.clear();
  IUser* anna = users->Get(0);
  EXPECT_EQ(anna->GetLanguage(), "de-DE");
  EXPECT_EQ(static_cast<IUser*>(users->Get(1))->GetLanguage(), "");
  anna->ChangeLanguage("fr-CH");
  EXPECT_EQ(session.Requests, (std::vector<std::string>{"GranteeChangeLanguage(" + std::string(kUserID) + ",fr-CH)"}));
  EXPECT_EQ(anna->GetLanguage(), "de-DE");
  // The pointer is first turned into a TRecords one, so the cast to IGrantees has to be resolved
  // at run time from the list object.
  for (RefPtr<TGrantees> list : {RefPtr<TGrantees>(users.get()), RefPtr<TGrantees>(New<TGroups>(&session)),
                                 RefPtr<TGrantees>(New<TGrantees>(&session))})
    EXPECT_NE(dynamic_cast<IGrantees*>(static_cast<TRecords*>(list.get())), nullptr) << list->ClassName();
}

// A user read as a member of a group is a user too: its password can be reset.
TEST_F(Grantees, AMemberWhoIsAUserHasAPassword) {
  session.Answers["GranteeMembersRead:" + std::string(kGroupID)] =
      GranteeRows(kFields, {{kUserID, "anna", "", "", "T", "1", "0"}});
  session.Answers["GranteesRead:2"] = GranteeRows(kFields, {{kGroupID, "staff", "", "", "T", "2", "0"}});
  RefPtr<TGroups> groups(New<TGroups>(&session));
  groups->Open();
  TGrantee* anna = groups->Get(0)->GetGranteeMembers()->Get(0);
  ASSERT_TRUE(anna->IsUser());
  anna->ResetPassword("reset");
  EXPECT_EQ(session.Requests.back(), std::string("GranteeResetPassword(") + kUserID + ",reset)");
}

}  // namespace
}  // namespace velmoran::test
