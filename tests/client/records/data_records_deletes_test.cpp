// The deletes of a detail list that its master's save sends: a record leaves the deleted
// records once the server deleted it, and comes back to them when the transaction that
// the master (or a list above) started itself is rolled back, so that the next save sends
// its delete again. In a borrowed transaction, or without one, a delete counts at once.
#include <gtest/gtest.h>

#include "client/records/list/data_records.h"
#include "data_records_fixture.h"
#include "support/class_model_helpers.h"

namespace velmoran::test {
namespace {

using Log = std::vector<std::string>;

// The relation of the lines to their master: master-dependent, rule-less.
class TLinesRelation : public IMasterRecordRelation {
public:
  TDataRecord* OwnerRecord() override { return Owner; }
  bool IsMasterDependent() override { return true; }
  bool IsLookup() override { return false; }
  std::string Label() override { return "Lines"; }
  RefPtr<ICondition> Rule() override { return nullptr; }
  bool RuleCalculated() override { return true; }
  void SetRuleCalculated(bool) override {}
  void CheckRule() override {}
  TDataRecord* DefaultValueRecord() override { return nullptr; }

  TDataRecord* Owner = nullptr;
};

// A stored master m1 in a list of notes, with a master-dependent list of lines that its save
// applies: the lines d1 and d2 deleted (in that order) and k1 changed.
struct DeletesFixture : DataRecordsFixture {
  explicit DeletesFixture(uint32_t flags) : DataRecordsFixture(flags) {
    notes = New<TDataRecords>(&session, dataClass.get());
    master = StoredIn(*notes, "m1");
    relation.Owner = master.get();
    details->SetMasterRecordRelation(&relation);
    master->GetDetailRelations()->Add(New<TDataRecordDetailRelation>("lines", true, details.get()));
    RefPtr<TDataRecord> d1 = StoredIn(*details, "d1");
    RefPtr<TDataRecord> d2 = StoredIn(*details, "d2");
    kept = StoredIn(*details, "k1");
    d1->Delete();
    d2->Delete();
    kept->SetValueByName("MEMO", Variant("changed"));
    session.ClearLog();
  }
  RefPtr<TDataRecord> StoredIn(TDataRecords& into, const std::string& id) {
    RefPtr<TDataRecord> r = New<TDataRecord>(&session, into.DataClass(), &into);
    FillStored(*r, id);
    into.Append(r.get(), false, true, true);
    r->SetStatus(usUnmodified);
    return r;
  }
  std::vector<std::string> DeletedIDs() const {
    std::vector<std::string> ids;
    for (int32_t k = 0; k < details->DeletedCount(); ++k) ids.push_back(details->GetDeleted<TDataRecord>(k)->ID());
    return ids;
  }
  // The requests of the log, each up to its record ID.
  Log Requests() const {
    Log out;
    for (const std::string& line : session.Log()) {
      const size_t id = line.find(" ID=");
      out.push_back(id == std::string::npos ? line : line.substr(0, line.find(' ', id + 1)));
    }
    return out;
  }

  RefPtr<TDataClass> lines = Granted(NotesClass(session, 0, "LINE"));
  RefPtr<TDataRecords> notes;
  TLinesRelation relation;  // outlives the list that points to it
  RefPtr<TDataRecords> details = New<TDataRecords>(&session, lines.get());
  RefPtr<TDataRecord> master;
  RefPtr<TDataRecord> kept;
};

TEST(DataRecordsDeletes, RolledBackDeletesAreSentAgainDoneOnesAreNot) {
  struct Case {
    const char* name;
    bool details;   // the master's class has details: its save starts its own transaction
    bool borrowed;  // the master was given a transaction
    const char* refusedPath;
    const char* refusedID;
    Log firstSave;
    std::vector<std::string> deletedAfter;
    Log nextSave;
  };
  const Case cases[] = {
      {"own transaction, the second delete refused",
       true,
       false,
       "/record/delete",
       "d1",
       {"/transaction/start tid=1", "/record/edit tid=1 CLS=NOTE ID=m1", "/record/delete tid=1 CLS=LINE ID=d2",
        "/record/delete tid=1 CLS=LINE ID=d1", "/transaction/rollback tid=1"},
       {"d1", "d2"},
       {"/transaction/start tid=2", "/record/edit tid=2 CLS=NOTE ID=m1", "/record/delete tid=2 CLS=LINE ID=d2",
        "/record/delete tid=2 CLS=LINE ID=d1", "/record/edit tid=2 CLS=LINE ID=k1", "/transaction/commit tid=2"}},
      {"own transaction, both deletes done and a line's save refused",
       true,
       false,
       "/record/edit",
       "k1",
       {"/transaction/start tid=1", "/record/edit tid=1 CLS=NOTE ID=m1", "/record/delete tid=1 CLS=LINE ID=d2",
        "/record/delete tid=1 CLS=LINE ID=d1", "/record/edit tid=1 CLS=LINE ID=k1", "/transaction/rollback tid=1"},
       {"d1", "d2"},
       {"/transaction/start tid=2", "/record/edit tid=2 CLS=NOTE ID=m1", "/record/delete tid=2 CLS=LINE ID=d2",
        "/record/delete tid=2 CLS=LINE ID=d1", "/record/edit tid=2 CLS=LINE ID=k1", "/transaction/commit tid=2"}},
      {"no transaction, the second delete refused",
       false,
       false,
       "/record/delete",
       "d1",
       {"/record/edit tid=0 CLS=NOTE ID=m1", "/record/delete tid=0 CLS=LINE ID=d2",
        "/record/delete tid=0 CLS=LINE ID=d1"},
       {"d1"},
       {"/record/edit tid=0 CLS=NOTE ID=m1", "/record/delete tid=0 CLS=LINE ID=d1",
        "/record/edit tid=0 CLS=LINE ID=k1"}},
      {"borrowed transaction, the second delete refused",
       true,
       true,
       "/record/delete",
       "d1",
       {"/record/edit tid=1 CLS=NOTE ID=m1", "/record/delete tid=1 CLS=LINE ID=d2",
        "/record/delete tid=1 CLS=LINE ID=d1"},
       {"d1"},
       {"/record/edit tid=1 CLS=NOTE ID=m1", "/record/delete tid=1 CLS=LINE ID=d1",
        "/record/edit tid=1 CLS=LINE ID=k1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeletesFixture fx(c.details ? Flags({dcfDetails}) : 0);
    RefPtr<ITransaction> borrowed;
    if (c.borrowed) {
      borrowed = fx.session.AcquireTransaction();
      borrowed->Start();
      fx.master->SetTransaction(borrowed.get());
      fx.session.ClearLog();
    }
    fx.session.Refuse(c.refusedPath, "refused", "", c.refusedID);
    EXPECT_EQ(ThrownMessage([&] { fx.master->Save(); }), "refused");
    EXPECT_EQ(fx.Requests(), c.firstSave);
    EXPECT_EQ(fx.DeletedIDs(), c.deletedAfter);
    EXPECT_TRUE(fx.master->IsChanged());
    EXPECT_EQ(fx.master->InTransaction(), c.borrowed);

    fx.session.ClearLog();
    fx.master->Save();
    EXPECT_EQ(fx.Requests(), c.nextSave);
    EXPECT_EQ(fx.details->DeletedCount(), 0);
    EXPECT_FALSE(fx.details->IsChanged());
  }
}

// A list's own transaction carries the deletes of the details of its records: its rollback
// gives them back, its commit makes them final.
TEST(DataRecordsDeletes, TheListsOwnTransactionEndsTheDeletesOfItsRecordsDetails) {
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    DeletesFixture fx(Flags({dcfDetails}));
    fx.notes->StartTransaction();
    fx.master->Save();
    EXPECT_EQ(fx.Requests(), (Log{"/transaction/start tid=1", "/record/edit tid=1 CLS=NOTE ID=m1",
                                  "/record/delete tid=1 CLS=LINE ID=d2", "/record/delete tid=1 CLS=LINE ID=d1",
                                  "/record/edit tid=1 CLS=LINE ID=k1"}));
    EXPECT_EQ(fx.details->DeletedCount(), 0);
    if (commit)
      fx.notes->CommitTransaction();
    else
      fx.notes->RollbackTransaction();
    const std::vector<std::string> back = commit ? std::vector<std::string>() : std::vector<std::string>{"d1", "d2"};
    EXPECT_EQ(fx.DeletedIDs(), back);
    // A transaction that ended once tells nothing more.
    fx.notes->RollbackTransaction();
    EXPECT_EQ(fx.details->DeletedCount(), commit ? 0 : 2);
  }
}

}  // namespace
}  // namespace velmoran::test
