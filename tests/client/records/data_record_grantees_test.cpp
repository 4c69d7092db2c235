// The grantees a record names: its creator and modifier among the session's users, its owner
// among the users and then the groups, each kept while its field keeps the id, and the owner
// set by a script.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/records/change_log/log_changes.h"
#include "client/records/classes/data_class.h"
#include "client/records/grantees/grantees.h"
#include "data_records_fixture.h"
#include "grantee_session_fake.h"
#include "support/class_model_helpers.h"

namespace velmoran::test {
namespace {

const std::vector<std::string> kFields = {"ID", "NAME", "LABEL", "DSDN", "ENABLED", "TYP", "LOCKPER"};
const std::string kAnna = "0000000000000000000000000000A001";
const std::string kBob = "0000000000000000000000000000A002";
const std::string kClerks = "0000000000000000000000000000C001";
const std::string kNobody = "0000000000000000000000000000F001";

// The session's users (anna, bob) and groups (clerks), read once.
class TListsSession : public TGranteeSessionFake {
public:
  TGrantees* GranteeList(int16_t type) override {
    if (type == 1) return Opened(users, type);
    if (type == 2) return Opened(groups, type);
    return nullptr;
  }
  RefPtr<TGrantees> users, groups;

private:
  TGrantees* Opened(RefPtr<TGrantees>& list, int16_t type) {
    if (!list) {
      list = type == 1 ? RefPtr<TGrantees>(New<TUsers>(this)) : RefPtr<TGrantees>(New<TGroups>(this));
      list->Open();
    }
    return list.get();
  }
};

class DataRecordGrantees : public ::testing::Test {
protected:
  DataRecordGrantees() {
    session.Answers["GranteesRead:1"] =
        GranteeRows(kFields, {{kAnna, "anna", "Anna", "", "T", "1", "0"}, {kBob, "bob", "Bob", "", "T", "1", "0"}});
    session.Answers["GranteesRead:2"] = GranteeRows(kFields, {{kClerks, "clerks", "Clerks", "", "T", "2", "0"}});
    dataClass = NotesClass(session, 0);
    SetClassAcl(*dataClass, "tester:Full");
    record = New<TDataRecord>(&session, dataClass.get(), nullptr);
    FillStored(*record, "n1");
  }
  void Set(const char* field, const std::string& id) {
    record->InternalSetValueByIndex(record->IndexOfField(field), Variant(id), false);
  }
  static std::string NameOf(const RefPtr<IGrantee>& grantee) { return grantee ? grantee->GetName() : "(none)"; }

  TListsSession session;
  RefPtr<TDataClass> dataClass;
  RefPtr<TDataRecord> record;
};

TEST_F(DataRecordGrantees, CreatorModifierAndOwnerComeFromTheSessionsLists) {
  const struct {
    const char* field;
    std::string id;
    const char* creator;
    const char* modifier;
    const char* owner;
  } cases[] = {
      {"CUSR", kAnna, "anna", "(none)", "(none)"},
      {"MUSR", kBob, "anna", "bob", "(none)"},
      {"OUSR", kBob, "anna", "bob", "bob"},
      {"OUSR", kClerks, "anna", "bob", "clerks"},  // a group when no user has the id
      {"CUSR", kNobody, "(none)", "bob", "clerks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.id);
    Set(c.field, c.id);
    EXPECT_EQ(NameOf(record->GetCreator()), c.creator);
    EXPECT_EQ(NameOf(record->GetModifier()), c.modifier);
    EXPECT_EQ(NameOf(record->GetOwner()), c.owner);
  }
}

TEST_F(DataRecordGrantees, AGranteeIsKeptWhileItsFieldKeepsTheId) {
  Set("CUSR", kAnna);
  RefPtr<IGrantee> first = record->GetCreator();
  ASSERT_TRUE(first);
  session.users = nullptr;  // the session's list went (a new login): the kept user stays
  EXPECT_EQ(record->GetCreator().get(), first.get());
  Set("CUSR", kBob);  // another id: looked up anew in the session's list as it is now
  EXPECT_EQ(NameOf(record->GetCreator()), "bob");
  EXPECT_NE(record->GetCreator().get(), first.get());
}

TEST_F(DataRecordGrantees, SettingTheOwnerWritesItsIdAsAChange) {
  record->SetStatus(usUnmodified);
  RefPtr<IGrantee> clerks(session.GranteeList(2)->GetByID(kClerks));
  record->SetOwner(clerks.get());
  EXPECT_EQ(record->GetOwnerID(), kClerks);
  EXPECT_TRUE(record->IsModified());
  EXPECT_EQ(record->GetOwner().get(), clerks.get());
  // Nothing only forgets the kept owner: OUSR stays, and names the owner again.
  record->SetOwner(nullptr);
  EXPECT_EQ(record->GetOwnerID(), kClerks);
  EXPECT_EQ(NameOf(record->GetOwner()), "clerks");
}

TEST(DataRecordGranteesWithoutFields, AClassWithoutOwnerFieldKeepsTheOwnerSet) {
  TListsSession session;
  session.Answers["GranteesRead:1"] = GranteeRows(kFields, {{kAnna, "anna", "Anna", "", "T", "1", "0"}});
  RefPtr<TDataClass> plain = NewTestClass(session, "PLAIN", 0);
  AddDataField(*plain->GetDefinition()->Fields(), "ID", dtFixString);
  plain->GetDefinition()->Fields()->CalcDefaultFieldAttributes();
  RefPtr<TDataRecord> record = New<TDataRecord>(&session, plain.get(), nullptr);
  EXPECT_FALSE(record->GetCreator());
  EXPECT_FALSE(record->GetOwner());
  RefPtr<IGrantee> anna(session.GranteeList(1)->GetByID(kAnna));
  record->SetOwner(anna.get());
  EXPECT_EQ(record->GetOwner().get(), anna.get());
  EXPECT_EQ(record->GetOwnerID(), std::string(32, '0'));
}

// Each user a record names is a user of the server, with the user's language: the creator,
// the modifier, the check-out user and the version creator of a document, and the user of a
// change-log row.
TEST_F(DataRecordGrantees, TheUsersOfARecordAnswerTheirLanguage) {
  const std::vector<std::string> fields = {"ID", "NAME", "LABEL", "DSDN", "ENABLED", "TYP", "LOCKPER", "LANG"};
  session.Answers["GranteesRead:1"] = GranteeRows(
      fields, {{kAnna, "anna", "Anna", "", "T", "1", "0", "de-DE"}, {kBob, "bob", "Bob", "", "T", "1", "0", "fr-CH"}});
  RefPtr<TDataClass> documents = NotesClass(session, Flags({dcfDocument}), "DOC");
  TClassFields& f = *documents->GetDefinition()->Fields();
  for (const char* name : {"VER", "VERC", "WVER", "WVERC"}) AddDataField(f, name, dtFixString, 32);
  f.CalcDefaultFieldAttributes();
  RefPtr<TDataRecord> document = New<TDataRecord>(&session, documents.get(), nullptr);
  FillStored(*document, "d1");
  const auto set = [&](const char* field, const Variant& value) {
    document->InternalSetValueByIndex(document->IndexOfField(field), value, false);
  };
  set("CUSR", Variant(kAnna));
  set("MUSR", Variant(kBob));
  set("VERC", Variant(kAnna));
  set("WVERC", Variant(kBob));
  set("STATUS", Variant(int32_t{1}));  // checked out by bob

  RefPtr<TDataClass> logClass = NewTestClass(session, "LOG$NOTE", 0);
  AddDataField(*logClass->GetDefinition()->Fields(), "ID", dtFixString);
  AddDataField(*logClass->GetDefinition()->Fields(), "USR", dtVarString);
  logClass->GetDefinition()->Fields()->CalcDefaultFieldAttributes();
  RefPtr<TLogChange> change(New<TLogChange>(&session, logClass.get(), nullptr));
  change->InternalSetValueByIndex(change->IndexOfField("USR"), Variant(std::string("bob")), false);

  const struct {
    const char* what;
    std::function<RefPtr<IUser>()> user;
    const char* name;
    const char* language;
  } cases[] = {
      {"creator", [&] { return document->GetCreator(); }, "anna", "de-DE"},
      {"modifier", [&] { return document->GetModifier(); }, "bob", "fr-CH"},
      {"check-out user", [&] { return document->CheckoutUser(); }, "bob", "fr-CH"},
      {"version creator", [&] { return document->VersionCreator(); }, "anna", "de-DE"},
      {"change-log user", [&] { return change->ChangedBy(); }, "bob", "fr-CH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<IUser> user = c.user();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->GetName(), c.name);
    EXPECT_EQ(user->GetLanguage(), c.language);
  }
  // A name no user has, and no name, give no user.
  change->InternalSetValueByIndex(change->IndexOfField("USR"), Variant(std::string("carl")), false);
  EXPECT_FALSE(change->ChangedBy());
  change->InternalSetValueByIndex(change->IndexOfField("USR"), Variant(std::string()), false);
  EXPECT_FALSE(change->ChangedBy());
}

}  // namespace
}  // namespace velmoran::test
