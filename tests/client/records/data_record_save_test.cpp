// The requests a data record's save sends, compared with golden logs of the recording
// session: what an add and an edit carry, when nothing is sent, and where the record's
// own transaction wraps them.
#include <gtest/gtest.h>

#include "client/records/classes/data_class.h"
#include "common/base/var_utils.h"
#include "data_records_fixture.h"

namespace velmoran::test {
namespace {

using Log = std::vector<std::string>;

// The ID expected for the logged user wherever a save fills in a creator, owner or modifier.
const std::string kUser = "0123456789abcdef0123456789abcdef";
// The system values that open the field list of an edit of a stored record. The owner stays the
// stored one (32 times 'o'), the modifier becomes the logged user, and the log shows the varying
// time as <date>.
const std::string kStoredSystem = "OUSR='" + std::string(32, 'o') + "',MUSR='" + kUser + "',MDAT=<date>";

// Only NAME and AMOUNT are set, yet the request lists the other fields too, in a fixed order that
// the golden line depends on.
TEST(DataRecordSave, AddSendsEverySystemAndValueField) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Added("n1");
  r->SetValueByName("NAME", Variant("alpha"));
  r->SetValueByName("AMOUNT", Variant(int32_t{3}));
  r->Save();
  // RHASH is a field of the class but no hash is kept without record integrity; an empty
  // MEMO travels as no value. STATUS and the users are the new record's defaults.
  EXPECT_EQ(fx.session.Log(),
            Log({"/record/add tid=0 CLS=NOTE ID=n1 fields{ID='n1',CLS='NOTE',STATUS=0,CUSR='" + kUser + "',OUSR='" +
                 kUser + "',MUSR='" + kUser + "',CDAT=<date>,MDAT=<date>,RHASH=-,NAME='alpha',AMOUNT=3,MEMO=-} " +
                 "changedFields=-"}));
  EXPECT_EQ(r->Status(), usUnmodified);
  // A lower bound and not a value, since the time is that of the run. The next line shows that one
  // time is used for both dates.
  EXPECT_GT(r->GetCreationDate(), 40000.0);
  EXPECT_EQ(r->GetCreationDate(), r->GetModificationDate());
}

// Save without a preceding Edit or any new value still sends a request. The class flags decide
// what is added: integrity appends a hash, and the change log turns the "-" for no log into an
// empty list.
TEST(DataRecordSave, EditOfUnchangedRecordSendsOnlyTheSystemValues) {
  struct Case {
    const char* name;
    uint32_t flags;
    std::string fields;
    std::string changes;
  };
  const Case cases[] = {
      {"plain", 0, kStoredSystem, "changedFields=-"},
      {"integrity", Flags({dcfRecordIntegrity}), kStoredSystem + ",RHASH=<hash>", "changedFields=-"},
      {"change log", Flags({dcfLogChanges}), kStoredSystem, "changedFields{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecordsFixture fx(c.flags);
    RefPtr<TDataRecord> r = fx.Stored("n1");
    r->Save();
    EXPECT_EQ(fx.session.Log(),
              Log({"/record/edit tid=0 CLS=NOTE ID=n1 unlock=true fields{" + c.fields + "} " + c.changes}));
    EXPECT_EQ(r->GetModifierID(), kUser);
    EXPECT_EQ(r->Status(), usUnmodified);
  }
}

// Both lists are built by comparing final values with the stored ones, not by recording calls.
// AMOUNT goes from 7 to 8 and back to 7 and so appears in neither, while the emptied MEMO counts
// as a change. A log entry reads new value, then old value.
TEST(DataRecordSave, EditSendsAndLogsOnlyFieldsChangedToAnotherValue) {
  DataRecordsFixture fx(Flags({dcfLogChanges}));
  RefPtr<TDataRecord> r = fx.Stored("n1");
  r->Edit();
  r->SetValueByName("NAME", Variant("second"));
  r->SetValueByName("AMOUNT", Variant(int32_t{8}));
  r->SetValueByName("AMOUNT", Variant(int32_t{7}));  // back to the stored value
  r->SetValueByName("MEMO", Variant(""));
  r->Save();
  EXPECT_EQ(fx.session.Log(),
            Log({"/record/edit tid=0 CLS=NOTE ID=n1 unlock=true fields{" + kStoredSystem +
                 ",NAME='second',MEMO=-} changedFields{NAME='second'<'first',MEMO=''<'memo'}"}));
  // Only the length of the ID given to the logged change is checked, not its value.
  EXPECT_EQ(r->LogChangeID().size(), 32u);
}

// Nothing is edited, yet the value fields follow the system values. RHASH is a class field as
// well, but it has already been sent with the system values and must not appear a second time.
TEST(DataRecordSave, ForceAllFieldsUpdateSendsEachValueFieldOnce) {
  DataRecordsFixture fx(Flags({dcfRecordIntegrity}));
  // The options must be on the list before Save, which takes the forced update from there.
  fx.list->Options = New<TDataRecordsOptions>();
  fx.list->Options->ForceAllFieldsUpdate = true;
  RefPtr<TDataRecord> r = fx.Stored("n1");
  r->Save();
  EXPECT_EQ(fx.session.Log(),
            Log({"/record/edit tid=0 CLS=NOTE ID=n1 unlock=true fields{" + kStoredSystem +
                 ",RHASH=<hash>,ID='n1',NAME='first',AMOUNT=7,MEMO='memo'} changedFields=-"}));
}

// The two requests treat the lock in opposite ways: without a lock the edit sends unlock=true and
// the delete unlock=false, and with a lock it is the other way round.
TEST(DataRecordSave, UnlockFollowsTheExclusiveLock) {
  // An edit unlocks unless the record holds its exclusive lock; a delete passes the lock
  // flag itself.
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked);
    DataRecordsFixture fx(0);
    RefPtr<TDataRecord> r = fx.Stored("n1");
    r->SetExclusivelyLocked(locked);
    r->Save();
    // The delete runs on the record just saved, so both lines of the log stem from the same lock
    // state.
    r->Delete();
    const std::string edit = locked ? "false" : "true";
    const std::string del = locked ? "true" : "false";
    EXPECT_EQ(fx.session.Log(),
              Log({"/record/edit tid=0 CLS=NOTE ID=n1 unlock=" + edit + " fields{" + kStoredSystem + "} changedFields=-",
                   "/record/delete tid=0 CLS=NOTE ID=n1 unlock=" + del + " changedFields=-"}));
  }
}

TEST(DataRecordSave, NothingIsSentForLocalRecords) {
  // A memory class, a custom class without statements, and a detail of a master-dependent
  // list saved outside its list: the save completes locally.
  struct Case {
    const char* name;
    uint32_t flags;
    bool masterDependent;
  };
  const Case cases[] = {
      {"memory", Flags({dcfMemory}), false},
      {"custom without statements", Flags({dcfCustom}), false},
      {"master-dependent detail", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecordsFixture fx(c.flags);
    // Set before the records are made and saved, as it is this list setting, not a class flag,
    // that keeps the third case local.
    fx.list->MasterDependent = c.masterDependent;
    RefPtr<TDataRecord> added = fx.Added("n1");
    added->Save();
    RefPtr<TDataRecord> stored = fx.Stored("n2");
    stored->Edit();
    stored->SetValueByName("NAME", Variant("x"));
    stored->Save();
    // One empty log covers both the add of n1 and the edit of n2.
    EXPECT_EQ(fx.session.Log(), Log());
    // A master-dependent record stays new after its own save, because its master still has to send
    // the add. Marked unmodified, it would no longer be known as one the server lacks.
    EXPECT_EQ(added->Status(), c.masterDependent ? usNew : usUnmodified);
  }
}

// The statements count per operation: with only an insert statement the add is sent, while the
// edit of a stored record completes locally.
TEST(DataRecordSave, CustomClassWithStatementsReachesTheServer) {
  DataRecordsFixture fx(Flags({dcfCustom}));
  TClassDefinitionSQLs* sql = fx.dataClass->GetDefinition()->SQL();
  sql->GetInsert()->Add("insert");
  RefPtr<TDataRecord> added = fx.Added("n1");
  added->Save();
  RefPtr<TDataRecord> stored = fx.Stored("n2");
  stored->Save();  // no update statements: stays local
  // Exactly one line for two saves; the prefix below shows it is the add of n1.
  ASSERT_EQ(fx.session.Log().size(), 1u);
  EXPECT_EQ(fx.session.Log()[0].rfind("/record/add tid=0 CLS=NOTE ID=n1 ", 0), 0u);
}

TEST(DataRecordSave, DocumentsUseTheDocumentRequests) {
  DataRecordsFixture fx(Flags({dcfDocument}));
  RefPtr<TDataRecord> r = fx.Stored("d1");
  // Looked up once, since the same record serves all three cases.
  const int32_t ver = r->IndexOfField("VER");
  // The version fields the server requires.
  for (const char* name : {"VER", "WVER"}) r->InternalSetValueByIndex(r->IndexOfField(name), Variant("v1"), false);
  for (const char* name : {"VERD", "WVERD"})
    r->InternalSetValueByIndex(r->IndexOfField(name), Variant::FromDate(45000.0), false);
  // MAJOR and MINOR are expected in the field list of each edit below, although no case changes
  // them.
  r->InternalSetValueByIndex(r->IndexOfField("MAJOR"), Variant(int32_t{1}), false);
  r->InternalSetValueByIndex(r->IndexOfField("MINOR"), Variant(int32_t{0}), false);
  // CHECKIN is true only for a changed VER of a document that is not checked out.
  struct Case {
    const char* name;
    bool changeVer;
    int32_t status;
    const char* checkIn;
  };
  const Case cases[] = {{"unchanged VER", false, 0, "false"},
                        {"changed VER", true, 0, "true"},
                        {"changed VER, checked out", true, 1, "false"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record keeps its state from case to case, so only the log is emptied here.
    fx.session.ClearLog();
    // Written directly before Edit, so the status steers CHECKIN without counting as a change: the
    // expected field list ends with MINOR.
    r->InternalSetValueByIndex(r->IndexOfField("STATUS"), Variant(c.status), false);
    r->Edit();
    // The values must differ from case to case because the record is reused: VER is v1 at first,
    // v2 after the second case and v3 after the third. Setting v2 again would be no change.
    if (c.changeVer) r->SetValueByIndex(ver, Variant(std::string(c.status ? "v3" : "v2")));
    r->Save();
    ASSERT_EQ(fx.session.Log().size(), 1u);
    const std::string line = fx.session.Log()[0];
    // The prefix stops after "VER=v" so that it fits v1, v2 and v3 alike; CHECKIN is looked for
    // separately further on in the line.
    EXPECT_EQ(line.rfind("/document/edit tid=0 CLS=NOTE ID=d1 fields{" + kStoredSystem + ",MAJOR=1,MINOR=0} VER=v", 0), 0u)
        << line;
    EXPECT_NE(line.find(" CHECKIN=" + std::string(c.checkIn) + " unlock=true "), std::string::npos) << line;
  }
}

// The server never received this record, so Delete has nothing to ask of it and only sets the
// status.
TEST(DataRecordSave, DeletedNewRecordSendsNothing) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Added("n1");
  r->Delete();
  EXPECT_EQ(fx.session.Log(), Log());
  EXPECT_EQ(r->Status(), usDeleted);
}

TEST(DataRecordSave, OwnTransactionWrapsMasterAndDetails) {
  // A master whose class has details and whose master-dependent detail list changed
  // starts a transaction, saves itself, saves the details, and commits. Without a change
  // of its own the master sends nothing: only its details are saved.
  MasterFixture fx;
  RefPtr<TDataRecord> master = fx.Stored("m1");
  fx.Attach(*master);
  RefPtr<TDataRecord> line = fx.line;
  // IsChanged also looks at the attached details, while IsModified concerns the master's own
  // values. The difference decides whether the master sends an edit of its own.
  EXPECT_TRUE(master->IsChanged());
  EXPECT_FALSE(master->IsModified());
  master->Save();
  // Start, the add of the detail and commit; an edit of the unmodified master would make it four.
  EXPECT_EQ(fx.session.Log().size(), 3u);
  EXPECT_EQ(fx.session.Log()[1].rfind("/record/add tid=1 CLS=LINE ID=l1 ", 0), 0u);

  fx.session.ClearLog();
  master->Edit();
  master->SetValueByName("NAME", Variant("second"));
  // The first save has stored the line, so this change travels as an edit and no longer as an add.
  line->Edit();
  line->SetValueByName("NAME", Variant("line"));
  master->Save();
  const Log& log = fx.session.Log();
  // ASSERT and not EXPECT, because the lines below index the log up to 3.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "/transaction/start tid=2");
  // The master goes before its detail, and both carry the number of the transaction started in the
  // first line.
  EXPECT_EQ(log[1].rfind("/record/edit tid=2 CLS=NOTE ID=m1 ", 0), 0u) << log[1];
  EXPECT_EQ(log[2].rfind("/record/edit tid=2 CLS=LINE ID=l1 ", 0), 0u) << log[2];
  EXPECT_EQ(log[3], "/transaction/commit tid=2");
  EXPECT_FALSE(master->InTransaction());
  EXPECT_EQ(line->Status(), usUnmodified);
}

TEST(DataRecordSave, DocumentAddSendsCheckInUnlessCheckedOut) {
  for (int32_t status : {0, 1}) {
    SCOPED_TRACE(status);
    DataRecordsFixture fx(Flags({dcfDocument}));
    RefPtr<TDataRecord> r = fx.Added("d1");
    r->SetValueByName("STATUS", Variant(status));
    for (const char* name : {"VER", "WVER"}) r->SetValueByName(name, Variant("v1"));
    // Deliberately far from the present, so that the equality with the creation date below shows
    // that Save has overwritten both dates.
    for (const char* name : {"VERD", "WVERD"}) r->SetValueByName(name, Variant::FromDate(1.0));
    r->SetValueByName("MAJOR", Variant(int32_t{1}));
    r->SetValueByName("MINOR", Variant(int32_t{0}));
    r->Save();
    ASSERT_EQ(fx.session.Log().size(), 1u);
    EXPECT_EQ(fx.session.Log()[0].rfind(std::string("/document/add tid=0 CLS=NOTE ID=d1 CHECKIN=") +
                                            (status ? "false" : "true") + " fields{ID='d1',CLS='NOTE',STATUS=",
                                        0),
              0u)
        << fx.session.Log()[0];
    // The version dates are the time of the add, like CDAT.
    EXPECT_EQ(V2DateTime(r->GetValueByName("VERD")), r->GetCreationDate());
    EXPECT_EQ(V2DateTime(r->GetValueByName("WVERD")), r->GetCreationDate());
  }
}

// The access date equals the creation date after an add and the modification date after an edit.
// With the option set, it does not take the save time in either case.
TEST(DataRecordSave, MonitoredAccessTakesTheSaveTimeUnlessSwitchedOff) {
  for (bool off : {false, true}) {
    SCOPED_TRACE(off);
    DataRecordsFixture fx(Flags({dcfMonitoredAccess}));
    fx.list->Options = New<TDataRecordsOptions>();
    fx.list->Options->DisableMonitoredUserAccess = off;
    RefPtr<TDataRecord> added = fx.Added("n1");
    added->Save();
    EXPECT_EQ(V2DateTime(added->GetValueByName("ACSDAT")), off ? -700000.0 : added->GetCreationDate());
    RefPtr<TDataRecord> stored = fx.Stored("n2");
    stored->Save();
    EXPECT_EQ(V2DateTime(stored->GetValueByName("ACSDAT")), off ? -700000.0 : stored->GetModificationDate());
    // The add carries the access columns as every system column, empty (the time is taken
    // after the add); the edit carries none of them.
    ASSERT_EQ(fx.session.Log().size(), 2u);
    // The closing brace is part of the text searched for, which fixes the access columns as the
    // last two.
    EXPECT_NE(fx.session.Log()[0].find(",ACSUSR=-,ACSDAT=-}"), std::string::npos) << fx.session.Log()[0];
    EXPECT_EQ(fx.session.Log()[1].find("ACS"), std::string::npos) << fx.session.Log()[1];
  }
}

// A refusal needs all of this together: the document is checked out, WVERC names somebody else,
// and the logged user is no administrator.
TEST(DataRecordSave, DocumentCheckedOutByAnotherUserIsDeletedOnlyByAnAdministrator) {
  struct Case {
    const char* name;
    std::string byUser;
    bool administrator;
    bool refused;
  };
  const std::string me = "0123456789abcdef0123456789abcdef";
  const Case cases[] = {{"another user", std::string(32, '9'), false, true},
                        {"another user, administrator", std::string(32, '9'), true, false},
                        {"the logged user", me, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecordsFixture fx(Flags({dcfDocument}));
    fx.session.User->SetAdministrator(c.administrator);
    RefPtr<TDataRecord> r = fx.Stored("d1");
    r->InternalSetValueByIndex(r->IndexOfField("STATUS"), Variant(int32_t{1}), false);
    r->InternalSetValueByIndex(r->IndexOfField("WVERC"), Variant(c.byUser), false);
    if (c.refused) {
      EXPECT_EQ(ThrownMessage([&] { r->Delete(); }),
                "You cannot delete the document because it is checked out by another user.");
      // The refusal comes before any request, so the server is not even asked.
      EXPECT_EQ(fx.session.Log(), Log());
    } else {
      r->Delete();
      EXPECT_EQ(fx.session.Log(), Log({"/document/delete tid=0 CLS=NOTE ID=d1 unlock=false changedFields=-"}));
    }
  }
}

}  // namespace
}  // namespace velmoran::test
