// Check-out, check-in, undoing a check-out, finalizing and packing versions of a document,
// the version accessors and the versions list, against the recording fake session.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "common/model/data.h"
#include "client/records/versions/record_versions.h"
#include "data_records_fixture.h"
#include "support/class_model_helpers.h"
#include "support/scoped_cache_root.h"

namespace velmoran::test {
namespace {

// A user other than the fixture's own, so a check-out under this ID is someone else's. The two
// version IDs below differ in their first letter, which keeps current and working version apart in
// a failed comparison.
const std::string kOther = "5A3E1C00000000000000000000000A02";
const std::string kCurrent = "c0000000000000000000000000000001";
const std::string kWorking = "w0000000000000000000000000000001";

// A comma goes in once the text has content, so {"v1", "v2"} becomes "v1,v2" and an empty array an
// empty text. The order of the values is kept, which the pack test relies on.
std::string Join(const TStringArray& values) {
  std::string out;
  for (const std::string& v : values) out += (out.empty() ? "" : ",") + v;
  return out;
}

// The fake session with the version requests: each is logged (a new working version as
// <new>) and refused as Refuse asks.
class TVersionSession : public TFakeRecordSession {
public:
  TVersionSession() { SetOp(New<TVersionRequests>(this)); }
  // Null until a test sets it: the document then keeps the working version it sent. With a row
  // set, the check-out takes values from it.
  RefPtr<IData> CheckOutAnswer;
  // One table per block, handed out at each versions read until a test replaces it. No block and
  // one block without rows are different answers: the first leaves the versions list closed, the
  // second opens it empty.
  TDataArray VersionBlocks;

private:
  class TVersionRequests : public TFakeRecordRequests {
  public:
    explicit TVersionRequests(TVersionSession* session) : TFakeRecordRequests(session), fOwner(session) {}
    RefPtr<IData> DocumentCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                   const std::string& versionID, const std::string& workingVersionID,
                                   const std::string& displayLabel) override {
      // The working version's ID is made during the check-out, so a test cannot know it
      // beforehand; an ID of 32 characters is logged as <new>, one of another length as it stands.
      // The real ID can be read from the document afterwards.
      fOwner->Request("/document/checkout", transaction, dataClass,
                      " ID=" + id + " VER=" + versionID + " WVER=" +
                          (workingVersionID.size() == 32 ? "<new>" : workingVersionID) + " CAPT=" + displayLabel);
      return fOwner->CheckOutAnswer;
    }
    void DocumentCheckIn(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                         const std::string& workingVersionID, int32_t major, int32_t minor,
                         const std::string& comment) override {
      fOwner->Request("/document/checkin", transaction, dataClass,
                      " ID=" + id + " WVER=" + workingVersionID + " MAJOR=" + std::to_string(major) +
                          " MINOR=" + std::to_string(minor) + " CMNT=" + comment);
    }
    void DocumentUndoCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                              const std::string& workingVersionID) override {
      fOwner->Request("/document/undocheckout", transaction, dataClass, " ID=" + id + " WVER=" + workingVersionID);
    }
    void DocumentFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                          const TStringArray& versionIDs) override {
      fOwner->Request("/document/finalize", transaction, dataClass, " ID=" + id + " VERS=" + Join(versionIDs));
    }
    void DocumentPack(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                      const TStringArray& versionIDs) override {
      fOwner->Request("/document/pack", transaction, dataClass, " ID=" + id + " VERS=" + Join(versionIDs));
    }
    TDataArray DocumentVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage*,
                                    const std::string& id) override {
      fOwner->Request("/document/versions", transaction, dataClass, " ID=" + id);
      return fOwner->VersionBlocks;
    }

  private:
    TVersionSession* fOwner;  // not counted: the session holds this
  };
};

// The notes class as a document class with the version fields.
RefPtr<TDataClass> DocumentClass(TRecordSession& session) {
  RefPtr<TDataClass> c = NotesClass(session, Flags({dcfDocument}), "DOC");
  TClassFields& f = *c->GetDefinition()->Fields();
  // VER and VERC hold the current version and the user who checked it in, WVER and WVERC the
  // working version and the user who has it. After a check-in the ID from WVER stands in VER and
  // WVER is null.
  for (const char* name : {"VER", "VERC", "WVER", "WVERC"}) AddDataField(f, name, dtFixString, 32);
  for (const char* name : {"VERD", "WVERD"}) AddDataField(f, name, dtDateTime);
  for (const char* name : {"MAJOR", "MINOR"}) AddDataField(f, name, dtInteger);
  // Worked out after the last field has been added, so a further field belongs above this call.
  f.CalcDefaultFieldAttributes();
  return c;
}

// Logs the check-out events of a record.
class TCheckOutRecorder : public TInterfacedObject,
                          public virtual IOnBeforeCheckOut,
                          public virtual IOnAfterCheckOut {
public:
  // op tells the step: the tests see 1 before and after a check-out and 2 before a check-in, while
  // an undo reports 4 before and 3 after.
  void OnBeforeCheckOut(TDataRecord*, uint16_t op) override { Events.push_back("before " + std::to_string(op)); }
  void OnAfterCheckOut(TDataRecord*, uint16_t op) override { Events.push_back("after " + std::to_string(op)); }
  std::vector<std::string> Events;
};

struct DocumentsFixture {
  DocumentsFixture() : dataClass(DocumentClass(session)) {
    list = New<TTestDataRecords>(&session, dataClass.get());
    SetClassAcl(*dataClass, "tester:Full");
    // Without the administrator flag the user depends on the class ACL set above. A test about
    // administrators switches the flag on itself, before the call it checks.
    session.User->SetAdministrator(false);
  }
  // A stored document at major.minor; checkedOutBy: the user who has it checked out.
  RefPtr<TDataRecord> Stored(int32_t major, int32_t minor, const std::string& checkedOutBy = {}) {
    // Makes a document with the ID d1, the same ID for every call. With a user given it also gets
    // STATUS 1, the working version and that user: Stored(1, 3, kOther) is version 1.3, checked
    // out by someone else.
    RefPtr<TDataRecord> r = New<TDataRecord>(&session, dataClass.get(), list.get());
    FillStored(*r, "d1");
    Set(*r, "VER", Variant(kCurrent));
    Set(*r, "MAJOR", Variant(major));
    Set(*r, "MINOR", Variant(minor));
    if (!checkedOutBy.empty()) {
      Set(*r, "STATUS", Variant(int32_t{1}));
      Set(*r, "WVER", Variant(kWorking));
      Set(*r, "WVERC", Variant(checkedOutBy));
    }
    list->Append(r.get(), false, true, true);
    // Set last, so that the values written above and the append do not count as changes of the
    // document.
    r->SetStatus(usUnmodified);
    return r;
  }
  static void Set(TDataRecord& r, const char* field, const Variant& value) {
    // Writes the field directly instead of through SetValueByName, so a test can put a document
    // into a state such as finalized without the calls that lead there.
    r.InternalSetValueByIndex(r.IndexOfField(field), value, false);
  }
  static std::string Text(const TDataRecord& r, const char* field) { return V2Str(r.GetValueByName(field)); }
  std::string Me() const { return session.User->ID; }

  // Declared first because the class and the list are made with it; members are destroyed in
  // reverse order, so it also goes last.
  TVersionSession session;
  RefPtr<TDataClass> dataClass;
  RefPtr<TTestDataRecords> list;
};

TEST(RecordCheckOut, AStoredDocumentIsCheckedOutThroughTheServer) {
  DocumentsFixture fx;
  RefPtr<TDataRecord> d = fx.Stored(1, 3);
  RefPtr<TCheckOutRecorder> events(New<TCheckOutRecorder>());
  d->Subscribe(events.get(), false);
  EXPECT_TRUE(d->CanCheckOut());
  EXPECT_EQ(d->VersionMinor(), 3);
  d->CheckOut();
  EXPECT_EQ(fx.session.Log(),
            (std::vector<std::string>{"/document/checkout tid=0 CLS=DOC ID=d1 VER=" + kCurrent + " WVER=<new> CAPT=first"}));
  EXPECT_TRUE(d->IsCheckedOut());
  EXPECT_TRUE(d->IsCheckedOutByMe());
  EXPECT_FALSE(d->IsCheckedOutNOTByMe());
  EXPECT_EQ(d->CheckedOutUserID(), fx.Me());
  EXPECT_EQ(d->VersionID(), fx.Text(*d, "WVER"));
  EXPECT_NE(d->VersionID(), kCurrent);
  EXPECT_EQ(d->VersionMajor(), 1);
  // MINOR is still 3; for the user who holds the check-out the number shown is one higher, 3 + 1 =
  // 4.
  EXPECT_EQ(d->VersionMinor(), 4) << "what a check-in with -1 stores";
  EXPECT_FALSE(d->IsModified()) << "the working version's fields are no changes";
  EXPECT_EQ(events->Events, (std::vector<std::string>{"before 1", "after 1"}));

  fx.session.ClearLog();
  d->CheckOut();
  EXPECT_TRUE(fx.session.Log().empty()) << "checked out by me already: nothing";
}

TEST(RecordCheckOut, TheAnswerRowUpdatesTheFieldsNotChangedLocally) {
  DocumentsFixture fx;
  RefPtr<TDataRecord> d = fx.Stored(1, 0);
  // A local change made before the check-out. The answer's row has another MEMO, and the local one
  // must win, while AMOUNT, untouched here, takes the server's 42.
  d->SetValueByName("MEMO", Variant("mine"));
  RefPtr<TData> row = New<TData>();
  row->GetFields()->Add("WVER");
  row->GetFields()->Add("MEMO");
  row->GetFields()->Add("AMOUNT");
  row->SetRecordsCount(1);
  row->SetValue(0, 0, Variant(std::string("s0000000000000000000000000000009")));
  row->SetValue(0, 1, Variant("theirs"));
  row->SetValue(0, 2, Variant(int32_t{42}));
  fx.session.CheckOutAnswer = RefPtr<IData>(row.get());
  d->CheckOut();
  EXPECT_EQ(fx.Text(*d, "WVER"), "s0000000000000000000000000000009") << "the server's working version";
  EXPECT_EQ(fx.Text(*d, "MEMO"), "mine");
  EXPECT_EQ(V2Int(d->GetValueByName("AMOUNT")), 42);
}

TEST(RecordCheckOut, ANewDocumentUsesItsOwnIDAndSendsNothing) {
  DocumentsFixture fx;
  RefPtr<TDataRecord> d(static_cast<TDataRecord*>(fx.list->Add().get()));
  // Gives the new document a known ID, which the check-out then takes as the working version. The
  // document has not been saved, so there is nothing the server could check out.
  d->InternalSetValueByIndex(d->IndexOfField("ID"), Variant("n1"), false);
  d->CheckOut();
  EXPECT_TRUE(fx.session.Log().empty());
  EXPECT_EQ(fx.Text(*d, "WVER"), "n1");
  EXPECT_TRUE(d->IsCheckedOutByMe());
}

// The first two refusals are already known to CanCheckOut: a check-out by someone else and the
// finalized status 8. The third comes from the server as the request is made. A fixture per block
// keeps the states apart.
TEST(RecordCheckOut, RefusalsOfTheCheckOut) {
  {
    DocumentsFixture fx;
    RefPtr<TDataRecord> d = fx.Stored(1, 0, kOther);
    EXPECT_FALSE(d->CanCheckOut());
    EXPECT_EQ(ThrownMessage([&] { d->CheckOut(); }), "The document has already been checked out.");
    EXPECT_TRUE(d->IsCheckedOutNOTByMe());
  }
  {
    DocumentsFixture fx;
    RefPtr<TDataRecord> d = fx.Stored(1, 0);
    fx.Set(*d, "STATUS", Variant(int32_t{8}));
    EXPECT_FALSE(d->CanCheckOut());
    EXPECT_EQ(ThrownMessage([&] { d->CheckOut(); }), "Finalized data can not be changed!");
  }
  {
    DocumentsFixture fx;
    RefPtr<TDataRecord> d = fx.Stored(1, 0);
    fx.session.Refuse("/document/checkout", "locked by the archive");
    EXPECT_EQ(ThrownMessage([&] { d->CheckOut(); }), "locked by the archive");
    EXPECT_FALSE(d->IsCheckedOut()) << "the request goes before any field changes";
    EXPECT_TRUE(V2Str(d->GetValueByName("WVER")).empty());
  }
}

TEST(RecordCheckIn, VersionNumbers) {
  // expected has two uses: if CheckIn raises, it is the error text, otherwise the numbers as they
  // stand in the request and then in the record. The start is version 1.3: -1 keeps the major
  // number and counts the minor one up, giving 1.4; 1.3 again is refused as not larger, and so is
  // 0.9, since the major number weighs more.
  const struct {
    const char* name;
    int32_t major, minor;
    const char* expected;  // the request's numbers, or the error
  } cases[] = {
      {"default numbers", -1, -1, "MAJOR=1 MINOR=4"},
      {"the current number", 1, 3, "You have entered the wrong version. The new version must be larger than the previous version."},
      {"the next minor number given", 1, 4, "MAJOR=1 MINOR=4"},
      {"a new major number", 2, 0, "MAJOR=2 MINOR=0"},
      {"a major number below", 0, 9, "You have entered the wrong version. The new version must be larger than the previous version."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentsFixture fx;
    RefPtr<TDataRecord> d = fx.Stored(1, 3);
    d->CheckOut();
    // Taken before the check-in, which moves this ID to VER and empties WVER.
    const std::string working = d->VersionID();
    fx.session.ClearLog();
    const std::string error = ThrownMessage([&] { d->CheckIn(c.major, c.minor, "reviewed"); });
    // ThrownMessage answers this text when the call raised nothing. In the failing cases the
    // numbers are tested before the request, so the log stays empty and the document remains
    // checked out.
    if (error != "<nothing raised>") {
      EXPECT_EQ(error, c.expected);
      EXPECT_TRUE(d->IsCheckedOutByMe());
      EXPECT_TRUE(fx.session.Log().empty());
      continue;
    }
    EXPECT_EQ(fx.session.Log(), (std::vector<std::string>{"/document/checkin tid=0 CLS=DOC ID=d1 WVER=" + working +
                                                           " " + c.expected + " CMNT=reviewed"}));
    EXPECT_FALSE(d->IsCheckedOut());
    EXPECT_EQ(fx.Text(*d, "VER"), working) << "the working version became the current one";
    EXPECT_EQ(fx.Text(*d, "VERC"), fx.Me());
    EXPECT_TRUE(d->GetValueByName("WVER").IsNull());
    // Builds the numbers in the request's form, so one expected text proves that what was sent is
    // also what the record now shows.
    EXPECT_EQ(std::string("MAJOR=") + std::to_string(d->VersionMajor()) + " MINOR=" + std::to_string(d->VersionMinor()),
              c.expected);
    EXPECT_FALSE(d->IsModified());
  }
}

TEST(RecordCheckIn, ARefusedCheckInLeavesTheDocumentCheckedOutAndUnchanged) {
  DocumentsFixture fx;
  RefPtr<TDataRecord> d = fx.Stored(1, 3);
  RefPtr<TCheckOutRecorder> events(New<TCheckOutRecorder>());
  d->CheckOut();
  d->Subscribe(events.get(), false);
  const std::string working = d->VersionID();
  // Holds for one request: the second check-in below passes without lifting it.
  fx.session.Refuse("/document/checkin", "The archive is read-only");
  EXPECT_EQ(ThrownMessage([&] { d->CheckIn(-1, -1, ""); }), "The archive is read-only");
  EXPECT_TRUE(d->IsCheckedOutByMe());
  EXPECT_EQ(fx.Text(*d, "VER"), kCurrent);
  EXPECT_EQ(fx.Text(*d, "WVER"), working);
  // The shown number and the field differ here: VersionMinor adds one for the holder of the
  // check-out and answers 4, while MINOR itself still holds 3. The refused request has left the
  // version fields as they were.
  EXPECT_EQ(d->VersionMinor(), 4);
  EXPECT_EQ(V2Int(d->GetValueByName("MINOR")), 3);
  EXPECT_FALSE(d->IsModified());
  EXPECT_EQ(events->Events, (std::vector<std::string>{"before 2"})) << "no after-event for a failed check-in";
  // The same check-in goes through once the server takes it.
  d->CheckIn(-1, -1, "");
  EXPECT_FALSE(d->IsCheckedOut());
  EXPECT_EQ(d->VersionMinor(), 4);
}

TEST(RecordCheckIn, SomeoneElsesCheckOutIsLeftAlone) {
  DocumentsFixture fx;
  RefPtr<TDataRecord> d = fx.Stored(1, 3, kOther);
  EXPECT_FALSE(d->CanCheckIn());
  // Not allowed, yet no error: CheckIn returns without a request or a change, so a caller learns
  // of it from CanCheckIn.
  d->CheckIn(-1, -1, "");
  EXPECT_TRUE(fx.session.Log().empty());
  EXPECT_TRUE(d->IsCheckedOut());
  EXPECT_EQ(d->VersionMinor(), 3) << "counts one up only for the user who has it checked out";
}

TEST(RecordCheckIn, ARecordInEditSendsNothingAndItsSaveChecksIn) {
  DocumentsFixture fx;
  RefPtr<TDataRecord> d = fx.Stored(1, 3);
  d->CheckOut();
  fx.session.ClearLog();
  d->Edit();
  // Between Edit and Save a check-in is only prepared: VER changes in the record and no request
  // goes out. The Save then sends one edit request with CHECKIN=true in place of a separate
  // check-in.
  d->CheckIn(-1, -1, "ignored");
  EXPECT_TRUE(fx.session.Log().empty());
  EXPECT_TRUE(d->WasCheckedOutByMe());
  EXPECT_TRUE(d->GetValueIsChangedByName("VER"));
  d->Save();
  ASSERT_EQ(fx.session.Log().size(), 1u);
  EXPECT_NE(fx.session.Log()[0].find("/document/edit"), std::string::npos);
  EXPECT_NE(fx.session.Log()[0].find("CHECKIN=true"), std::string::npos) << fx.session.Log()[0];
}

TEST(RecordUndoCheckOut, WhoMayUndoAndWhatIsSent) {
  // Two rules meet here: the user with the check-out may undo it, someone else only as
  // administrator and not at version 1.0. My own check-out of 1.0 passes because the holder sees 0
  // + 1, that is 1.1; for others it stays 1.0.
  const struct {
    const char* name;
    const char* checkedOutBy;  // "me", "other" or "" (not checked out)
    int32_t major, minor;
    bool administrator, allowed;
  } cases[] = {
      {"my own check-out", "me", 1, 3, false, true},
      {"my own check-out of 1.0 (seen as 1.1)", "me", 1, 0, false, true},
      {"another user's, as administrator", "other", 1, 3, true, true},
      {"another user's of 1.0, as administrator", "other", 1, 0, true, false},
      {"another user's, not as administrator", "other", 1, 3, false, false},
      {"not checked out", "", 1, 3, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentsFixture fx;
    fx.session.User->SetAdministrator(c.administrator);
    const std::string by = std::string(c.checkedOutBy) == "me" ? fx.Me() : std::string(c.checkedOutBy) == "other" ? kOther : "";
    RefPtr<TDataRecord> d = fx.Stored(c.major, c.minor, by);
    RefPtr<TCheckOutRecorder> events(New<TCheckOutRecorder>());
    d->Subscribe(events.get(), false);
    EXPECT_EQ(d->CanCheckUndoOut(), c.allowed);
    // Called in the refused cases too: it must return quietly, without a request.
    d->UndoCheckOut();
    if (!c.allowed) {
      EXPECT_TRUE(fx.session.Log().empty());
      continue;
    }
    // The working version goes to the server, also for an administrator.
    EXPECT_EQ(fx.session.Log(),
              (std::vector<std::string>{"/document/undocheckout tid=0 CLS=DOC ID=d1 WVER=" + kWorking}));
    EXPECT_FALSE(d->IsCheckedOut());
    EXPECT_TRUE(d->GetValueByName("WVER").IsNull());
    // With the working version gone, VersionID answers VER again.
    EXPECT_EQ(d->VersionID(), kCurrent);
    EXPECT_EQ(events->Events, (std::vector<std::string>{"before 4", "after 3"}));
  }
}

TEST(RecordFinalize, VersionsOfADocument) {
  DocumentsFixture fx;
  RefPtr<TDataRecord> d = fx.Stored(1, 3);
  // Null means the current version: the request names kCurrent. A list of IDs, as used below, is
  // sent as given instead.
  d->Finalize(nullptr);
  EXPECT_EQ(fx.session.Log(), (std::vector<std::string>{"/document/finalize tid=0 CLS=DOC ID=d1 VERS=" + kCurrent}));
  EXPECT_TRUE(d->IsFinalized());
  fx.session.ClearLog();
  d->Finalize(nullptr);
  EXPECT_TRUE(fx.session.Log().empty()) << "finalized already";

  RefPtr<TDataRecord> two = fx.Stored(1, 3);
  const TStringArray ids{"v1", "v2"};
  two->Finalize(&ids);
  EXPECT_EQ(fx.session.Log(), (std::vector<std::string>{"/document/finalize tid=0 CLS=DOC ID=d1 VERS=v1,v2"}));

  RefPtr<TDataRecord> out = fx.Stored(1, 3, kOther);
  EXPECT_EQ(ThrownMessage([&] { out->Finalize(nullptr); }),
            "The document cannot be finalized because it has been checked out.");
  RefPtr<TDataRecord> fresh(static_cast<TDataRecord*>(fx.list->Add().get()));
  EXPECT_EQ(ThrownMessage([&] { fresh->Finalize(nullptr); }),
            "A new document cannot be finalized. Please, save the document first.");
}

TEST(RecordPack, RefusalsAndTheRequest) {
  DocumentsFixture fx;
  RefPtr<TDataRecord> d = fx.Stored(1, 3);
  // Two versions of the document, as its versions list holds them.
  RefPtr<TDataRecordVersion> v1 = New<TDataRecordVersion>(&fx.session, fx.dataClass.get(), nullptr, d.get());
  // Made without a list: the document is given as the last argument, and the IDs set below are
  // what Pack sends, in the order of its argument.
  RefPtr<TDataRecordVersion> v2 = New<TDataRecordVersion>(&fx.session, fx.dataClass.get(), nullptr, d.get());
  fx.Set(*v1, "ID", Variant("v1"));
  fx.Set(*v2, "ID", Variant("v2"));
  fx.session.User->SetAdministrator(true);
  EXPECT_EQ(ThrownMessage([&] { d->Pack({}); }), "Please select version you would like to Pack")
      << "an empty list, also for an administrator";
  fx.session.User->SetAdministrator(false);
  EXPECT_EQ(ThrownMessage([&] { d->Pack({v2, v1}); }), "Insufficient rights to Pack document");
  EXPECT_EQ(ThrownMessage([&] { d->Pack({}); }), "Please select version you would like to Pack")
      << "the list is tested before the rights";
  EXPECT_TRUE(fx.session.Log().empty());
  fx.session.User->SetAdministrator(true);
  d->Pack({v2, v1});
  EXPECT_EQ(fx.session.Log(), (std::vector<std::string>{"/document/pack tid=0 CLS=DOC ID=d1 VERS=v2,v1"}));

  // The user is still an administrator here, so the two refusals that follow come from the
  // document's state and not from missing rights.
  RefPtr<TDataRecord> out = fx.Stored(1, 3, kOther);
  EXPECT_EQ(ThrownMessage([&] { out->Pack({v1}); }), "Cannot Pack a checked-out document");
  RefPtr<TDataRecord> fresh(static_cast<TDataRecord*>(fx.list->Add().get()));
  EXPECT_EQ(ThrownMessage([&] { fresh->Pack({v1}); }), "Cannot Pack just created document");
}

// ---- The versions list ------------------------------------------------------------------------

struct VersionsFixture : DocumentsFixture {
  // A versions list needs its own class, the one named kVersionClassName, from the session's class
  // list; without it Versions fails with an assertion. So the class is built here with the fields
  // a version row fills, appended to the list, and the list given to the session.
  VersionsFixture() : classes(New<TDataClasses>(&session, true)) {
    versionClass = NotesClass(session, Flags({dcfDocument}), kVersionClassName);
    TClassFields& f = *versionClass->GetDefinition()->Fields();
    AddDataField(f, "VER", dtFixString, 32);
    for (const char* name : {"MAJOR", "MINOR"}) AddDataField(f, name, dtInteger);
    AddDataField(f, "CMNT");
    AddDataField(f, "VERD", dtDateTime);
    f.CalcDefaultFieldAttributes();
    SetClassAcl(*versionClass, "tester:Full");
    classes->AppendClass(versionClass.get());
    session.DataClasses = classes.get();
  }
  // One block of versions: ID, VER, MAJOR, MINOR, CMNT.
  static RefPtr<IData> Block(const std::vector<std::vector<Variant>>& rows) {
    RefPtr<TData> data = New<TData>();
    for (const char* name : {"ID", "VER", "MAJOR", "MINOR", "CMNT"}) data->GetFields()->Add(name);
    data->SetRecordsCount(static_cast<int32_t>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        data->SetValue(static_cast<int32_t>(r), static_cast<int32_t>(c), rows[r][c]);
    return RefPtr<IData>(data.get());
  }
  RefPtr<TDataClasses> classes;
  RefPtr<TDataClass> versionClass;
};

TEST(RecordVersions, ReadOnceInTheServersOrder) {
  VersionsFixture fx;
  fx.session.VersionBlocks = {
      fx.Block({{Variant("b"), Variant(kCurrent), Variant(int32_t{1}), Variant(int32_t{1}), Variant("second")}}),
      fx.Block({{Variant("a"), Variant("a"), Variant(int32_t{1}), Variant(int32_t{0}), Variant::Null()}})};
  RefPtr<TDataRecord> d = fx.Stored(1, 1);
  // The first call makes the list and reads it. The rows of both blocks are joined in their order,
  // so version 1.1 stands before 1.0.
  TDataRecordVersions* versions = d->Versions();
  ASSERT_NE(versions, nullptr);
  EXPECT_EQ(fx.session.Log(), (std::vector<std::string>{"/document/versions tid=0 CLS=DOC ID=d1"}));
  ASSERT_EQ(versions->Count(), 2);
  EXPECT_EQ(versions->Get(0)->GetVersionComment(), "second");
  // The second row has a null CMNT, and the blocks have no VERD column: they have to read as an
  // empty text and as no date.
  EXPECT_EQ(versions->Get(1)->GetVersionComment(), "");
  EXPECT_TRUE(IsNoDate(versions->Get(1)->GetVersionCompletitionDate()));
  EXPECT_EQ(versions->ObjectType(), "VERSION");
  EXPECT_EQ(d->Versions(), versions) << "kept";
  EXPECT_EQ(fx.session.Log().size(), 1u);
  EXPECT_THROW(versions->Add(), EAbort);
  EXPECT_THROW(versions->Get(0)->Edit(), EAbort);
  // The cache folder of version 1.0: the document's folder in the temporary folder, then VER1.0.
  const std::string folder = versions->Get(1)->CacheDir();
  EXPECT_EQ(folder.substr(folder.size() - std::string("d1/VER1.0/").size()), "d1/VER1.0/");
}

TEST(RecordVersions, BlocksDecideWhetherTheListIsOpen) {
  {
    VersionsFixture fx;
    RefPtr<TDataRecord> fresh(static_cast<TDataRecord*>(fx.list->Add().get()));
    ASSERT_NE(fresh->Versions(), nullptr);
    EXPECT_FALSE(fresh->Versions()->IsOpened());
    EXPECT_TRUE(fx.session.Log().empty()) << "a new document asks nothing";
  }
  {
    VersionsFixture fx;
    RefPtr<TDataRecord> d = fx.Stored(1, 1);
    EXPECT_FALSE(d->Versions()->IsOpened()) << "no data frame: closed";
    d->Versions()->Open();
    // One request came from the first Versions call, the other from Open: Versions itself does not
    // ask again for a list that stayed closed.
    EXPECT_EQ(fx.session.Log().size(), 2u) << "asked again";
    fx.session.VersionBlocks = {fx.Block({})};
    d->Versions()->Open();
    EXPECT_TRUE(d->Versions()->IsOpened()) << "one empty block: open and empty";
    EXPECT_EQ(d->Versions()->Count(), 0);
  }
}

TEST(RecordVersions, WithoutTheVersionClassTheListsAssertionFails) {
  // No class list at all, and one without "SYS$VERSION".
  for (const bool withClasses : {false, true}) {
    SCOPED_TRACE(withClasses);
    DocumentsFixture fx;
    RefPtr<TDataClasses> classes = New<TDataClasses>(&fx.session, true);
    fx.session.DataClasses = withClasses ? classes.get() : nullptr;
    RefPtr<TDataRecord> d = fx.Stored(1, 1);
    try {
      d->Versions();
      ADD_FAILURE() << "no error";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message().rfind("DataRecords/Documents is not posasible to create without of DataClass", 0), 0u)
          << e.Message();
    }
    // A failed attempt leaves no half-made list behind, and it fails before the request.
    EXPECT_FALSE(d->VersionsCreated());
    EXPECT_TRUE(fx.session.Log().empty());
  }
}

TEST(RecordVersions, RevertRefusalsAndItsOwnCheckOut) {
  VersionsFixture fx;
  fx.session.VersionBlocks = {fx.Block({{Variant("a"), Variant("a"), Variant(int32_t{1}), Variant(int32_t{0}),
                                         Variant::Null()},
                                        {Variant(kCurrent), Variant(kCurrent), Variant(int32_t{1}), Variant(int32_t{1}),
                                         Variant::Null()}})};
  RefPtr<TDataRecord> d = fx.Stored(1, 1);
  TDataRecordVersions* versions = d->Versions();
  ASSERT_EQ(versions->Count(), 2);
  // Index 1 has the document's current version ID, so there is nothing to go back to; index 0 is
  // version 1.0.
  EXPECT_EQ(ThrownMessage([&] { versions->Get(1)->RevertToThisVersion(); }), "Cannot revert to the last version!");

  int reverted = 0;
  bool fail = true;
  // Takes the place of the file work of a revert. fail is captured by reference, so the same
  // function first raises and, once fail is false, saves the document; that Save is the
  // /document/edit in the second log.
  fx.session.Options().VersionRevert = [&](TDataRecord& document, IDocumentFiles*, IDocumentFiles*) {
    ++reverted;
    if (fail) throw EClientError("TDocumentFiles", "RevertToVersion", -1, esError, "disk full");
    document.Save();
  };
  fx.session.ClearLog();
  // A failing revert undoes the check-out it made.
  EXPECT_EQ(ThrownMessage([&] { versions->Get(0)->RevertToThisVersion(); }), "disk full");
  EXPECT_FALSE(d->IsCheckedOut());
  const auto paths = [&] {
    std::vector<std::string> out;
    for (const std::string& line : fx.session.Log()) out.push_back(line.substr(0, line.find(' ')));
    return out;
  };
  // The open versions list is read again after each step.
  EXPECT_EQ(paths(), (std::vector<std::string>{"/document/checkout", "/document/versions", "/document/undocheckout",
                                               "/document/versions"}));
  EXPECT_EQ(reverted, 1);

  fail = false;
  fx.session.ClearLog();
  versions->Get(0)->RevertToThisVersion();
  // A successful revert ends in a check-in where the failed one ended in undoing the check-out.
  // The versions are read after the check-out and after the check-in, but not after the edit
  // between them.
  EXPECT_EQ(paths(), (std::vector<std::string>{"/document/checkout", "/document/versions", "/document/edit",
                                               "/document/checkin", "/document/versions"}));
  EXPECT_FALSE(d->IsCheckedOut());

  // Finalized by hand after the successful revert, so the same entry that could be reverted to a
  // moment ago is now refused.
  fx.Set(*d, "STATUS", Variant(int32_t{8}));
  EXPECT_EQ(ThrownMessage([&] { d->Versions()->Get(0)->RevertToThisVersion(); }),
            "Cannot revert to a version on a finalized document!");
}

}  // namespace
}  // namespace velmoran::test

namespace velmoran::test {
namespace {

TEST(RecordVersions, SavingAStoredClassRefreshesItsOpenVersionsList) {
  // Declared before the fixture, so it is destroyed after it and stays in force while the session
  // and its records exist.
  velmoran::testing::ScopedCacheRoot cacheRoot;
  VersionsFixture fx;
  fx.session.User->SetAdministrator(true);
  RefPtr<TDataClass> note = NewTestClass(fx.session, "NOTE", 0);
  // One block without rows opens the list empty, the state this test starts from. The answer is
  // exchanged before the save, so the one version counted at the end can only come from the second
  // read.
  fx.session.VersionBlocks = {fx.Block({})};
  ASSERT_TRUE(note->Versions()->IsOpened());
  fx.session.ClearLog();
  fx.session.VersionBlocks = {
      fx.Block({{Variant("a"), Variant("a"), Variant(int32_t{1}), Variant(int32_t{0}), Variant::Null()}})};
  note->Save();
  std::vector<std::string> paths;
  for (const std::string& line : fx.session.Log()) paths.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(paths, (std::vector<std::string>{"/dataclass/edit", "/document/versions"}));
  EXPECT_EQ(note->Versions()->Count(), 1) << "read anew";
}

}  // namespace
}  // namespace velmoran::test
