/*
 * Checks how a record's security object turns grants and revokes into access-list text, and when
 * the change is sent on. The session records each grant and revoke request; the fixture supplies a
 * secured class, a grantee and records that are either stored or newly added. On a stored record a
 * change goes to the server with the whole resulting list, while on a new one it alters only the
 * local text. Both the class's ACL and the record's count towards what the logged user may do, and
 * without the right to manage rights the calls throw and change nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/records/classes/data_class.h"
#include "client/records/record/record_security.h"
#include "data_records_fixture.h"

namespace velmoran::test {
namespace {

const uint32_t kSecured = DataClassFlag(dcfSecurity);

// Logs the access-list requests as "<request> <object> <grantee> <text>".
class TAclSession : public TFakeRecordSession {
public:
  TAclSession() { SetOp(New<TAclRequests>(this)); }
  // In the order sent. The text at the end of an entry is the complete list after the change, not
  // only the part for that grantee.
  std::vector<std::string> Sent;

private:
  class TAclRequests : public TFakeRecordRequests {
  public:
    explicit TAclRequests(TAclSession* session) : TFakeRecordRequests(session), fAcl(session) {}
    void RightsOnObjectGrant(IDataClass*, const std::string& id, const std::string& grantee,
                             const std::string& acl) override {
      fAcl->Sent.push_back("grant " + id + " " + grantee + " " + acl);
    }
    void RightsOnObjectRevoke(IDataClass*, const std::string& id, const std::string& grantee,
                              const std::string& acl) override {
      fAcl->Sent.push_back("revoke " + id + " " + grantee + " " + acl);
    }

  private:
    TAclSession* fAcl;  // not counted: the session holds this
  };
};

// A stored or new record of a secured class; the logged user "tester" holds the rights
// that the class's ACL gives.
struct AclFixture {
  explicit AclFixture(const std::string& classAcl) : dataClass(NotesClass(session, kSecured)) {
    list = New<TTestDataRecords>(&session, dataClass.get());
    // What "tester" gets here applies to the class's records in addition to what their own ACL
    // gives.
    SetClassAcl(*dataClass, classAcl);
    // The two names differ on purpose: the ACL text uses "anna", while requests carry the ID "A1".
    anna->ID = "A1";
  }
  // A record with the ID "n1" that counts as stored, so that granting and revoking on it reach the
  // server. Setting the ACL here sends nothing; it only prepares the starting text.
  RefPtr<TDataRecord> Stored(const std::string& acl) {
    RefPtr<TDataRecord> r = New<TDataRecord>(&session, dataClass.get(), list.get());
    FillStored(*r, "n1");
    list->Append(r.get(), false, true, true);
    r->SetStatus(usUnmodified);
    r->SetAcl(acl);
    return r;
  }
  RefPtr<TDataRecord> Added(const std::string& acl) {
    // The temporary that Add returns lives until r has been built, so the record is held
    // throughout.
    RefPtr<TDataRecord> r(static_cast<TDataRecord*>(list->Add().get()));
    r->SetAcl(acl);
    return r;
  }
  // The cast of a reference throws std::bad_cast for another type, so a test cannot go on with the
  // wrong object.
  TRecordSecurity& Security(TDataRecord& r) { return dynamic_cast<TRecordSecurity&>(*r.Security()); }

  // Members are built in the order declared. The session has to come first, since the constructor
  // makes dataClass with it.
  TAclSession session;
  RefPtr<TDataClass> dataClass;
  RefPtr<TTestDataRecords> list;
  RefPtr<TFakeGrantee> anna = New<TFakeGrantee>("anna");
};

TEST(RecordAccessList, TheTextOfTheEntries) {
  struct Case {
    const char* name;
    TAcl entries;
    std::string text;
  };
  // A "-" goes before each denied right, not once before the group: "d,fa" becomes "-d,-fa" behind
  // the allowed ones. An entry without rights keeps its colon, while one without a grantee
  // disappears along with its separator.
  const Case cases[] = {
      {"allowed and denied", {TAce{"anna", "c,w", "", "d,fa", ""}}, "anna:c,w,-d,-fa"},
      {"only denied", {TAce{"anna", "", "", "d", ""}}, "anna:-d"},
      {"entries in order, one without a grantee left out",
       {TAce{"anna", "r", "", "", ""}, TAce{"", "w", "", "", ""}, TAce{"staff", "Full", "", "", ""}},
       "anna:r;staff:Full"},
      {"no rights", {TAce{"anna", "", "", "", ""}}, "anna:"},
      {"a name in UTF-8 stays as it is", {TAce{"Zoë Ångström", "w", "", "", ""}}, "Zoë Ångström:w"},
      {"nothing", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TRecordSecurity::AclText(c.entries), c.text);
  }
}

TEST(RecordAccessList, GrantingAndRevokingOnAStoredRecordReachTheServer) {
  AclFixture fx("tester:Full");
  RefPtr<TDataRecord> r = fx.Stored("tester:Full");
  fx.Security(*r).GrantRights(fx.anna.get(), TRights("c,w"), TRights("d"));
  EXPECT_EQ(r->Acl(), "tester:Full;anna:c,w,-d");
  // The denied "d" is part of the text but not of the allowed rights.
  EXPECT_EQ(fx.Security(*r).AllowedRights(fx.anna.get()), TRights("c,w"));
  // A second grant replaces the entry instead of adding to it: "anna:c,w,-d" becomes "anna:r", so
  // the denial goes too.
  fx.Security(*r).GrantRights(fx.anna.get(), TRights("r"), TRights());
  fx.Security(*r).RevokeRights(fx.anna.get());
  EXPECT_EQ(r->Acl(), "tester:Full");
  EXPECT_EQ(fx.session.Sent, (std::vector<std::string>{"grant n1 A1 tester:Full;anna:c,w,-d",
                                                       "grant n1 A1 tester:Full;anna:r", "revoke n1 A1 tester:Full"}));
}

// The revoke reads the list again, so the rights the check of "m" cached before it go too: the
// logged user who revokes their own entry keeps only what the class gives.
TEST(RecordAccessList, RevokingTheUsersOwnEntryReachesTheCachedRights) {
  // The right to manage rights comes from the class and "w" from the record alone, so the checks
  // at the end can tell the two sources apart.
  AclFixture fx("tester:m");
  RefPtr<TDataRecord> r = fx.Stored("tester:w");
  TRecordSecurity& s = fx.Security(*r);
  // This check also fills the cache. Without it the later one would work the rights out afresh and
  // prove nothing about stale values.
  ASSERT_TRUE(s.CheckRight("w"));
  // Grantee() is the logged user, whose entry is the only one on the record, so the text ends up
  // empty.
  s.RevokeRights(s.Grantee());
  EXPECT_EQ(r->Acl(), "");
  EXPECT_FALSE(s.CheckRight("w"));
  EXPECT_TRUE(s.CheckRight("m"));
}

TEST(RecordAccessList, ANewRecordsListChangesLocally) {
  AclFixture fx("tester:Full");
  RefPtr<TDataRecord> r = fx.Added("");
  fx.Security(*r).GrantRights(fx.anna.get(), TRights("w"), TRights());
  EXPECT_EQ(r->Acl(), "anna:w");
  fx.Security(*r).RevokeRights(fx.anna.get());
  EXPECT_EQ(r->Acl(), "");
  // Neither the grant nor the revoke led to a request, although the user held full rights.
  EXPECT_TRUE(fx.session.Sent.empty());
}

TEST(RecordAccessList, WithoutTheRightToManageRightsNothingChanges) {
  // "r,w" in both places lets the user read and write but not manage rights, so writing a record
  // does not extend to its access list.
  AclFixture fx("tester:r,w");
  RefPtr<TDataRecord> r = fx.Stored("tester:r,w;anna:w");
  struct Case {
    const char* name;
    std::function<void(TRecordSecurity&)> act;
  };
  const Case cases[] = {
      {"save", [](TRecordSecurity& s) { s.Save(); }},
      {"grant", [&](TRecordSecurity& s) { s.GrantRights(fx.anna.get(), TRights("c"), TRights()); }},
      {"revoke", [&](TRecordSecurity& s) { s.RevokeRights(fx.anna.get()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(c.act(fx.Security(*r)), EAccessDenied);
    // Compared after each attempt, so a call that altered the text before throwing would be
    // noticed.
    EXPECT_EQ(r->Acl(), "tester:r,w;anna:w");
  }
  EXPECT_TRUE(fx.session.Sent.empty());
}

TEST(RecordAccessList, AGranteeIsRequired) {
  // Full rights make sure that the calls below fail for want of a grantee and not for want of
  // rights.
  AclFixture fx("tester:Full");
  RefPtr<TDataRecord> r = fx.Stored("");
  // Written out instead of using EXPECT_THROW because the message is checked too; ADD_FAILURE
  // reports a call that returns normally.
  try {
    fx.Security(*r).GrantRights(nullptr, TRights("c"), TRights());
    ADD_FAILURE() << "granted to nobody";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot grantRights() to undefined grantee!");
  }
  try {
    fx.Security(*r).RevokeRights(nullptr);
    ADD_FAILURE() << "revoked from nobody";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot revokeRights() to undefined grantee!");
  }
}

}  // namespace
}  // namespace velmoran::test
