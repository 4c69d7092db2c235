#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "common/model/data.h"
#include "common/services/environment.h"
#include "data_records_fixture.h"
#include "platform/confined_path.h"
#include "support/scoped_cache_root.h"
#include "support/temp_env.h"
#include "support/test_records.h"

namespace velmoran::test {
namespace {

using Log = std::vector<std::string>;
using testing::EventLog;
using testing::TEventRecorder;

// The relation of a detail or lookup list, with every answer settable. CheckRule writes
// the rule into the list's condition, as the record relations do.
class TTestRelation : public IMasterRecordRelation {
public:
  TDataRecord* OwnerRecord() override { return Owner; }
  bool IsMasterDependent() override { return MasterDependent; }
  bool IsLookup() override { return Lookup; }
  std::string Label() override { return RelationLabel; }
  RefPtr<ICondition> Rule() override { return RuleCondition; }
  bool RuleCalculated() override { return Calculated; }
  void SetRuleCalculated(bool value) override { Calculated = value; }
  void CheckRule() override {
    ++CheckRuleCalls;
    if (List && RuleCondition) List->GetCondition()->Assign(RuleCondition.get());
    Calculated = true;
  }
  TDataRecord* DefaultValueRecord() override { return Default; }

  TDataRecord* Owner = nullptr;
  bool MasterDependent = true;
  bool Lookup = false;
  std::string RelationLabel = "Lines";
  RefPtr<ICondition> RuleCondition;
  bool Calculated = false;
  int32_t CheckRuleCalls = 0;
  TDataRecords* List = nullptr;
  TDataRecord* Default = nullptr;
};

// The notes class of the record tests with a real list over it.
struct ListFixture : DataRecordsFixture {
  explicit ListFixture(uint32_t flags = 0) : DataRecordsFixture(flags) {
    notes = New<TDataRecords>(&session, dataClass.get());
  }
  // A stored record appended to the list.
  RefPtr<TDataRecord> StoredIn(TDataRecords& into, const std::string& id) {
    RefPtr<TDataRecord> r = New<TDataRecord>(&session, into.DataClass(), &into);
    FillStored(*r, id);
    into.Append(r.get(), false, true, true);
    r->SetStatus(usUnmodified);
    return r;
  }
  // A detail list of lines hanging on a stored master of the notes list.
  RefPtr<TDataRecords> DetailsOf(TDataRecord& master, TTestRelation& relation) {
    RefPtr<TDataRecords> details = New<TDataRecords>(&session, lines.get());
    relation.Owner = &master;
    relation.List = details.get();
    details->SetMasterRecordRelation(&relation);
    return details;
  }

  RefPtr<TDataClass> lines = Granted(NotesClass(session, 0, "LINE"));
  RefPtr<TDataRecords> notes;
};

// A stored master of the notes list with a master-dependent list of lines.
struct DetailFixture : ListFixture {
  explicit DetailFixture(uint32_t flags = 0)
      : ListFixture(flags), master(StoredIn(*notes, "m1")), details(DetailsOf(*master, relation)) {}
  // Two lines deleted (d1, then d2) and one changed (k1), waiting for the master's save.
  RefPtr<TDataRecord> PendingChanges() {
    RefPtr<TDataRecord> d1 = StoredIn(*details, "d1");
    RefPtr<TDataRecord> d2 = StoredIn(*details, "d2");
    RefPtr<TDataRecord> kept = StoredIn(*details, "k1");
    d1->Delete();
    d2->Delete();
    kept->SetValueByName("MEMO", Variant("changed"));
    return kept;
  }

  TTestRelation relation;  // outlives the list that points to it
  RefPtr<TDataRecord> master;
  RefPtr<TDataRecords> details;
};

// A block of rows as the server sends them, naming the storage it came from.
RefPtr<IData> Block(const std::vector<std::string>& fields, const std::vector<std::vector<Variant>>& rows,
                    const std::string& source = {}) {
  RefPtr<TData> data = New<TData>();
  for (const std::string& f : fields) data->GetFields()->Add(f);
  data->SetRecordsCount(static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      data->SetValue(static_cast<int32_t>(r), static_cast<int32_t>(c), rows[r][c]);
  data->SetSource(source);
  return data;
}

RefPtr<IData> Notes(const std::vector<std::string>& ids, const std::string& source = {}) {
  std::vector<std::vector<Variant>> rows;
  for (const std::string& id : ids) rows.push_back({Variant(id), Variant("name " + id)});
  return Block({"ID", "NAME"}, rows, source);
}

// The log line of a read of the notes class.
std::string ReadLine(const std::string& condition, const std::string& sort, const std::string& rest = {},
                     const std::string& tid = "0") {
  return "/record/read tid=" + tid + " CLS=NOTE storage=- includeArchive=false maxRecordsCount=0 condition=" +
         condition + " sort=" + sort + " security=" + (rest.empty() ? "true" : rest);
}

std::string Text(ICondition& c) { return c.ToString(); }
std::string EmptyCondition() { return RefPtr<TCondition>(New<TCondition>())->ToString(); }
std::string EmptySorting() { return RefPtr<TSorting>(New<TSorting>())->ToString(); }

TEST(DataRecords, TakesNameLabelAndFieldsOfItsClass) {
  DataRecordsFixture fx(0);
  RefPtr<TDataClass> c = NotesClass(fx.session, 0, "NOTE");
  RefPtr<TDataClass> task = NewTestClass(fx.session, "TASK", 0);
  task->InternalSetValueByIndex(task->IndexOfField("LABEL"), Variant("Tasks"), false);
  RefPtr<TDataRecords> list = New<TDataRecords>(&fx.session, task.get(), true);
  EXPECT_EQ(list->Name(), "TASK");
  EXPECT_EQ(list->Label(), "Tasks");
  EXPECT_TRUE(list->SearchArchive());
  EXPECT_EQ(list->ObjectType(), "DATA");
  EXPECT_EQ(list->KeyField(), "ID");
  RefPtr<TDataRecords> notes = New<TDataRecords>(&fx.session, c.get(), TRights("d"));
  EXPECT_EQ(notes->__Fields(), c->GetNormalizedFields());
  EXPECT_FALSE(notes->SearchArchive());
  EXPECT_EQ(notes->DataDenyRights().ToString(), "d");
  EXPECT_FALSE(notes->IsOpened());
  EXPECT_FALSE(notes->ConditionCreated());
  EXPECT_FALSE(notes->SortingCreated());
}

TEST(DataRecords, NeedsADataClass) {
  DataRecordsFixture fx(0);
  RefPtr<TFakeDataClass> foreign = New<TFakeDataClass>("X");
  EXPECT_THROW(New<TDataRecords>(&fx.session, nullptr), EAssertionFailed);
  EXPECT_THROW(New<TDataRecords>(&fx.session, foreign.get()), EAssertionFailed);
}

TEST(DataRecords, ConditionAndSortingAreTheListsOwnCopies) {
  ListFixture fx;
  RefPtr<TCondition> given = New<TCondition>();
  given->Where("NAME", TConditionOperator::coEqual, Variant("a"));
  fx.notes->SetCondition(given.get());
  ASSERT_TRUE(fx.notes->ConditionCreated());
  EXPECT_NE(fx.notes->GetCondition().get(), static_cast<ICondition*>(given.get()));
  EXPECT_EQ(fx.notes->GetCondition()->ToString(), given->ToString());
  given->Clear();  // the list keeps its copy
  EXPECT_EQ(fx.notes->GetCondition()->Count(), 1);
  fx.notes->SetCondition(nullptr);
  EXPECT_FALSE(fx.notes->ConditionCreated());

  RefPtr<TSorting> order = New<TSorting>();
  order->Add("NAME", "desc");
  fx.notes->SetSorting(order.get());
  EXPECT_NE(fx.notes->GetSorting().get(), static_cast<ISorting*>(order.get()));
  EXPECT_EQ(fx.notes->GetSorting()->Count(), 1);
  fx.notes->SetSorting(fx.notes->GetSorting().get());  // itself: kept
  EXPECT_EQ(fx.notes->GetSorting()->Count(), 1);
  fx.notes->SetSorting(nullptr);
  EXPECT_FALSE(fx.notes->SortingCreated());
}

TEST(DataRecords, AddedRecordsNeedNoServerLock) {
  EventLog events;  // outlives the list, which tells it of its end
  ListFixture fx(Flags({dcfDocument}));
  RefPtr<TEventRecorder> recorder = New<TEventRecorder>("list", &events);
  fx.notes->Subscribe(recorder.get(), false);
  const int32_t status = fx.dataClass->FieldIndex(TSystemField::STATUS);
  struct Case {
    bool checkedOut;
    int32_t status;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    SCOPED_TRACE(c.checkedOut);
    events.clear();
    RefPtr<TDataRecord> r = fx.notes->Add(c.checkedOut);
    EXPECT_TRUE(r->IsExclusivelyLocked());
    EXPECT_TRUE(r->IsNew());
    EXPECT_EQ(r->Records(), static_cast<IRecordList*>(fx.notes.get()));
    EXPECT_EQ(V2Int(r->GetValueByIndex(status), -1), c.status);
    // The status is set after the insert, and the list hears of it.
    EXPECT_EQ(events.back(), "list:AfterChange(" + std::to_string(status) + ",STATUS)");
  }
  EXPECT_TRUE(fx.notes->IsOpened());
  EXPECT_EQ(fx.notes->Count(), 2);
  EXPECT_TRUE(fx.session.Log().empty());
}

TEST(DataRecords, AddingToAMasterDependentListEditsAndMarksTheMaster) {
  DetailFixture fx;
  fx.relation.RuleCondition = New<TCondition>();
  fx.relation.RuleCondition->Where("MEMO", TConditionOperator::coEqual, Variant("LINE.NAME"));
  fx.relation.RuleCondition->Get(0)->SetReference(true);
  fx.relation.RuleCondition->Get(0)->GetParams()->Get(0)->SetValue(Variant("NOTE.NAME"));
  EXPECT_TRUE(fx.details->IsMasterDependent());
  EXPECT_EQ(fx.details->GetMasterRecord(), fx.master.get());
  EXPECT_EQ(fx.details->GetMasterRule(), fx.relation.RuleCondition);
  EXPECT_EQ(fx.details->MasterRelationLabel(), "Lines");
  RefPtr<TDataRecord> line = fx.details->AddRecord();
  EXPECT_TRUE(fx.master->IsEditing());
  EXPECT_TRUE(fx.master->IsModified());
  // The master rule filled the line's reference field from its master.
  EXPECT_EQ(V2Str(line->GetValueByName("MEMO")), "first");

  // A lookup list neither edits nor marks its owner.
  RefPtr<TDataRecord> other = fx.StoredIn(*fx.notes, "m2");
  TTestRelation lookup;
  lookup.MasterDependent = false;
  lookup.Lookup = true;
  RefPtr<TDataRecords> choices = fx.DetailsOf(*other, lookup);
  choices->AddRecord();
  EXPECT_FALSE(other->IsEditing());
  EXPECT_FALSE(other->IsModified());
}

TEST(DataRecords, GetByIDAnswersTheFirstMatch) {
  ListFixture fx;
  RefPtr<TDataRecord> first = fx.StoredIn(*fx.notes, "n1");
  fx.StoredIn(*fx.notes, "n2");
  fx.StoredIn(*fx.notes, "n1");
  EXPECT_EQ(fx.notes->GetByID(Variant("n1")), first.get());
  EXPECT_EQ(fx.notes->GetByID(Variant("N1")), nullptr);
  EXPECT_EQ(fx.notes->GetByID(Variant("x")), nullptr);
}

TEST(DataRecords, TheEnumeratorWalksTheActiveRecordsOnce) {
  for (const int32_t count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    ListFixture fx;
    for (int32_t i = 0; i < count; ++i) fx.StoredIn(*fx.notes, "n" + std::to_string(i));
    TDataRecordsEnumerator walk = fx.notes->GetEnumerator();
    for (int32_t i = 0; i < count; ++i) {
      ASSERT_TRUE(walk.MoveNext()) << i;
      EXPECT_EQ(walk.Current(), fx.notes->Get<TDataRecord>(i));
    }
    EXPECT_FALSE(walk.MoveNext());
    EXPECT_FALSE(walk.MoveNext()) << "stays at the end";
    // Range-for walks the same records.
    std::vector<TDataRecord*> walked;
    for (TDataRecord* record : *fx.notes) walked.push_back(record);
    EXPECT_EQ(walked.size(), static_cast<size_t>(count));
  }
}

TEST(DataRecords, TransactionsOwnedBorrowedAndTheMasters) {
  ListFixture fx;
  // Own: started once, ended once.
  RefPtr<ITransaction> own = fx.notes->StartTransaction();
  ASSERT_TRUE(own);
  EXPECT_TRUE(fx.notes->TransactionOwner());
  EXPECT_EQ(fx.notes->StartTransaction(), own);  // in force: nothing started
  RefPtr<ITransaction> other = fx.session.op()->AcquireTransaction();
  fx.notes->SetTransaction(other.get());  // kept the old one
  EXPECT_EQ(fx.notes->GetTransaction(), own);
  EXPECT_EQ(fx.notes->TransactionID(), own->ID());
  fx.notes->CommitTransaction();
  EXPECT_FALSE(fx.notes->InTransaction());
  EXPECT_EQ(fx.notes->TransactionID(), 0);

  // Borrowed: never ended by the list.
  fx.notes->SetTransaction(other.get());
  EXPECT_FALSE(fx.notes->TransactionOwner());
  fx.notes->CommitTransaction();
  fx.notes->RollbackTransaction();
  EXPECT_EQ(fx.notes->GetTransaction(), other);

  // A master-dependent list uses its master's and starts none of its own.
  RefPtr<TDataRecords> list = New<TDataRecords>(&fx.session, fx.dataClass.get());
  RefPtr<TDataRecord> master = fx.StoredIn(*list, "m1");
  RefPtr<ITransaction> masters = master->StartTransaction();
  TTestRelation relation;
  RefPtr<TDataRecords> details = fx.DetailsOf(*master, relation);
  EXPECT_EQ(details->GetTransaction(), masters);
  EXPECT_FALSE(details->StartTransaction());  // answers its own field: none
  master->RollbackTransaction();
  EXPECT_FALSE(details->InTransaction());

  EXPECT_EQ(fx.session.Log(), Log({"/transaction/start tid=1", "/transaction/commit tid=1", "/transaction/start tid=2",
                                   "/transaction/rollback tid=2"}));
}

TEST(DataRecords, RefusedStartOrMemoryClassKeepsNoTransaction) {
  ListFixture memory(Flags({dcfMemory}));
  EXPECT_FALSE(memory.notes->StartTransaction());
  EXPECT_TRUE(memory.session.Log().empty());

  ListFixture fx;
  fx.session.Refuse("/transaction/start", "busy");
  EXPECT_THROW(fx.notes->StartTransaction(), EServerError);
  EXPECT_FALSE(fx.notes->InTransaction());
  EXPECT_FALSE(fx.notes->TransactionOwner());
}

TEST(DataRecords, ChangesCountDeletedRecordsUnlessLocal) {
  DetailFixture fx;
  RefPtr<TDataRecord> line = fx.StoredIn(*fx.details, "l1");
  EXPECT_FALSE(fx.details->IsChanged());
  line->Delete();  // kept among the deleted records until the master is saved
  ASSERT_EQ(fx.details->DeletedCount(), 1);
  EXPECT_EQ(fx.details->Count(), 0);
  EXPECT_TRUE(fx.details->IsChanged());
  EXPECT_TRUE(fx.details->IsModified());
  EXPECT_FALSE(fx.details->IsChangedLocally());
  EXPECT_FALSE(fx.details->IsModifiedLocally());
}

// The list's typed access answers data records; the base's templates stay for other types.
TEST(DataRecords, TypedAccessAnswersDataRecords) {
  static_assert(std::is_same_v<decltype(std::declval<const TDataRecords&>().Get(0)), TDataRecord*>);
  static_assert(std::is_same_v<decltype(std::declval<const TDataRecords&>().GetDeleted(0)), TDataRecord*>);
  static_assert(std::is_same_v<decltype(std::declval<const TDataRecords&>().First()), TDataRecord*>);
  static_assert(std::is_same_v<decltype(std::declval<const TDataRecords&>().Last()), TDataRecord*>);
  static_assert(std::is_same_v<decltype(std::declval<const TDataRecords&>().Get<TRecord>(0)), TRecord*>);
  DetailFixture fx;
  EXPECT_EQ(fx.details->First(), nullptr);
  EXPECT_EQ(fx.details->Last(), nullptr);
  RefPtr<TDataRecord> a = fx.StoredIn(*fx.details, "l1");
  RefPtr<TDataRecord> b = fx.StoredIn(*fx.details, "l2");
  RefPtr<TDataRecord> c = fx.StoredIn(*fx.details, "l3");
  EXPECT_EQ(fx.details->Get(1), b.get());
  EXPECT_EQ(fx.details->First(), a.get());
  EXPECT_EQ(fx.details->Last(), c.get());
  EXPECT_THROW(fx.details->Get(3), EListError);
  b->Delete();  // kept among the deleted records until the master is saved
  EXPECT_EQ(fx.details->GetDeleted(0), b.get());
  EXPECT_EQ(fx.details->Get(1), c.get());
  EXPECT_THROW(fx.details->GetDeleted(1), EListError);
}

TEST(DataRecords, ApplyChangesDeletesTheLastDeletedFirstThenSaves) {
  DetailFixture fx;
  fx.PendingChanges();
  RefPtr<TDataRecord> unchanged = fx.StoredIn(*fx.details, "u1");
  RefPtr<TDataRecord> added = fx.details->AddRecord();
  added->InternalSetValueByIndex(added->IndexOfField("ID"), Variant("a1"), false);
  fx.session.ClearLog();
  fx.details->ApplyChanges();
  const Log& log = fx.session.Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].rfind("/record/delete tid=0 CLS=LINE ID=d2", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("/record/delete tid=0 CLS=LINE ID=d1", 0), 0u) << log[1];
  EXPECT_EQ(log[2].rfind("/record/edit tid=0 CLS=LINE ID=k1", 0), 0u) << log[2];
  EXPECT_EQ(log[3].rfind("/record/add tid=0 CLS=LINE ID=a1", 0), 0u) << log[3];
  EXPECT_EQ(fx.details->DeletedCount(), 0);
  EXPECT_FALSE(fx.details->Saving());
  EXPECT_FALSE(fx.details->IsChanged());
}

TEST(DataRecords, ApplyChangesStopsAtTheFirstFailure) {
  DetailFixture fx;
  RefPtr<TDataRecord> kept = fx.PendingChanges();
  fx.session.ClearLog();
  fx.session.Refuse("/record/delete", "locked");
  EXPECT_THROW(fx.details->ApplyChanges(), EServerError);
  // Nothing was dropped and nothing saved; the switch is off again.
  EXPECT_EQ(fx.details->DeletedCount(), 2);
  EXPECT_EQ(fx.session.Log().size(), 1u);
  EXPECT_TRUE(kept->IsModified());
  EXPECT_FALSE(fx.details->Saving());
}

// A master's save that a refusal breaks off, and the save after it.
struct MasterSaveCase {
  const char* name;
  bool details;   // the master's class has details: its save starts its own transaction
  bool borrowed;  // the master was given a transaction
  const char* refusedPath;
  const char* refusedID;
  Log firstSave;
  std::vector<std::string> after;  // the IDs the failure leaves to the next save
  Log nextSave;
};

// DetailFixture whose master saves its lines (ApplyChanges) with itself, as a master whose
// class has details does; d1 and d2 are deleted (in that order) and k1 changed.
struct MasterSaveFixture : DetailFixture {
  explicit MasterSaveFixture(uint32_t flags) : DetailFixture(flags) {
    master->GetDetailRelations()->Add(New<TDataRecordDetailRelation>("lines", true, details.get()));
    kept = PendingChanges();
    session.ClearLog();
  }
  // Gives the master the case's borrowed transaction (answered, to be held) and sets the
  // case's refusal up, with an empty log.
  RefPtr<ITransaction> Prepare(const MasterSaveCase& c) {
    RefPtr<ITransaction> borrowed;
    if (c.borrowed) {
      borrowed = session.op()->AcquireTransaction();
      borrowed->Start();
      master->SetTransaction(borrowed.get());
    }
    session.ClearLog();
    session.Refuse(c.refusedPath, "refused", "", c.refusedID);
    return borrowed;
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
  RefPtr<TDataRecord> kept;
};

// The deletes of a detail list that its master's save sends go in the master's transaction.
// A record leaves the deleted records once the server deleted it, and comes back to them when
// the transaction that the master (or a list above) started itself is rolled back, so that
// the next save sends its delete again. In a borrowed transaction, or without one, a delete
// counts at once.
TEST(DataRecordsApplyChanges, RolledBackDeletesAreSentAgainDoneOnesAreNot) {
  using Case = MasterSaveCase;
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
    MasterSaveFixture fx(c.details ? Flags({dcfDetails}) : 0);
    RefPtr<ITransaction> borrowed = fx.Prepare(c);
    EXPECT_EQ(ThrownMessage([&] { fx.master->Save(); }), "refused");
    EXPECT_EQ(fx.Requests(), c.firstSave);
    EXPECT_EQ(fx.DeletedIDs(), c.after);
    EXPECT_TRUE(fx.master->IsChanged());
    EXPECT_EQ(fx.master->InTransaction(), c.borrowed);

    fx.session.ClearLog();
    fx.master->Save();
    EXPECT_EQ(fx.Requests(), c.nextSave);
    EXPECT_EQ(fx.details->DeletedCount(), 0);
    EXPECT_FALSE(fx.details->IsChanged());
  }
}

// The lines that a master's save adds or edits go in the master's transaction too. When the
// transaction that the master (or a list above) started itself is rolled back, a line whose
// add or edit the server took in it is new or modified again, so that the next save sends it
// again; in a borrowed transaction, or without one, its save counts at once.
TEST(DataRecordsApplyChanges, RolledBackSavesOfLinesAreSentAgainDoneOnesAreNot) {
  using Case = MasterSaveCase;
  const Log sentAgain{"/transaction/start tid=2",
                      "/record/edit tid=2 CLS=NOTE ID=m1",
                      "/record/delete tid=2 CLS=LINE ID=d2",
                      "/record/delete tid=2 CLS=LINE ID=d1",
                      "/record/edit tid=2 CLS=LINE ID=k1",
                      "/record/add tid=2 CLS=LINE ID=a1",
                      "/record/add tid=2 CLS=LINE ID=a2",
                      "/transaction/commit tid=2"};
  const Case cases[] = {
      // A refused commit leaves nothing to roll back: the transaction has ended on the server.
      {"own transaction, the commit refused",
       true,
       false,
       "/transaction/commit",
       "",
       {"/transaction/start tid=1", "/record/edit tid=1 CLS=NOTE ID=m1", "/record/delete tid=1 CLS=LINE ID=d2",
        "/record/delete tid=1 CLS=LINE ID=d1", "/record/edit tid=1 CLS=LINE ID=k1", "/record/add tid=1 CLS=LINE ID=a1",
        "/record/add tid=1 CLS=LINE ID=a2", "/transaction/commit tid=1"},
       {"k1", "a1", "a2"},
       sentAgain},
      {"own transaction, the last line's add refused",
       true,
       false,
       "/record/add",
       "a2",
       {"/transaction/start tid=1", "/record/edit tid=1 CLS=NOTE ID=m1", "/record/delete tid=1 CLS=LINE ID=d2",
        "/record/delete tid=1 CLS=LINE ID=d1", "/record/edit tid=1 CLS=LINE ID=k1", "/record/add tid=1 CLS=LINE ID=a1",
        "/record/add tid=1 CLS=LINE ID=a2", "/transaction/rollback tid=1"},
       {"k1", "a1", "a2"},
       sentAgain},
      {"no transaction, the last line's add refused",
       false,
       false,
       "/record/add",
       "a2",
       {"/record/edit tid=0 CLS=NOTE ID=m1", "/record/delete tid=0 CLS=LINE ID=d2",
        "/record/delete tid=0 CLS=LINE ID=d1", "/record/edit tid=0 CLS=LINE ID=k1", "/record/add tid=0 CLS=LINE ID=a1",
        "/record/add tid=0 CLS=LINE ID=a2"},
       {"a2"},
       {"/record/edit tid=0 CLS=NOTE ID=m1", "/record/add tid=0 CLS=LINE ID=a2"}},
      {"borrowed transaction, the last line's add refused",
       true,
       true,
       "/record/add",
       "a2",
       {"/record/edit tid=1 CLS=NOTE ID=m1", "/record/delete tid=1 CLS=LINE ID=d2",
        "/record/delete tid=1 CLS=LINE ID=d1", "/record/edit tid=1 CLS=LINE ID=k1", "/record/add tid=1 CLS=LINE ID=a1",
        "/record/add tid=1 CLS=LINE ID=a2"},
       {"a2"},
       {"/record/add tid=1 CLS=LINE ID=a2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MasterSaveFixture fx(c.details ? Flags({dcfDetails}) : 0);
    for (const char* id : {"a1", "a2"}) {
      RefPtr<TDataRecord> added = fx.details->AddRecord();
      added->InternalSetValueByIndex(added->IndexOfField("ID"), Variant(id), false);
    }
    RefPtr<ITransaction> borrowed = fx.Prepare(c);
    const auto unsaved = [&] {
      std::vector<std::string> ids;
      for (int32_t k = 0; k < fx.details->Count(); ++k) {
        TDataRecord* line = fx.details->Get<TDataRecord>(k);
        if (line->IsNew() || line->IsModified()) ids.push_back(line->ID());
      }
      return ids;
    };
    EXPECT_EQ(ThrownMessage([&] { fx.master->Save(); }), "refused");
    EXPECT_EQ(fx.Requests(), c.firstSave);
    EXPECT_EQ(unsaved(), c.after);
    // The edited line sends its changed field again, not only its system values.
    EXPECT_EQ(fx.kept->GetValueIsChangedByName("MEMO"), c.after.front() == "k1");
    EXPECT_TRUE(fx.master->IsChanged());

    fx.session.ClearLog();
    fx.master->Save();
    EXPECT_EQ(fx.Requests(), c.nextSave);
    EXPECT_EQ(unsaved(), std::vector<std::string>());
    EXPECT_FALSE(fx.details->IsChanged());
  }
}

// A line whose edit cleared a field: after the rollback the field's old value is back, so
// that the next save, which sends only the fields whose value differs from their old one,
// sends the cleared field again (with the old value lost, null against null, it would not).
TEST(DataRecordsApplyChanges, ARolledBackEditSendsItsClearedFieldAgain) {
  MasterSaveFixture fx(Flags({dcfDetails}));
  RefPtr<TDataRecord> line = fx.StoredIn(*fx.details, "c1");
  line->InternalSetValueByIndex(line->IndexOfField("MEMO"), Variant("stored text"), false);
  line->SetValueByName("MEMO", Variant::Null());
  fx.session.ClearLog();
  fx.session.Refuse("/transaction/commit", "refused");
  EXPECT_EQ(ThrownMessage([&] { fx.master->Save(); }), "refused");
  EXPECT_TRUE(line->IsModified());
  EXPECT_TRUE(line->GetValueIsChangedByName("MEMO"));
  EXPECT_EQ(line->GetOldValueByName("MEMO").AsString(), "stored text");

  fx.session.ClearLog();
  fx.master->Save();
  const auto edit = std::find_if(fx.session.Log().begin(), fx.session.Log().end(), [](const std::string& l) {
    return l.starts_with("/record/edit") && l.find(" ID=c1") != std::string::npos;
  });
  ASSERT_NE(edit, fx.session.Log().end());
  EXPECT_NE(edit->find("MEMO"), std::string::npos) << *edit;
  EXPECT_FALSE(line->IsModified());
}

// A list's own transaction carries the saves and the deletes of its records and their
// details: its rollback gives them back, its commit makes them final.
TEST(DataRecordsApplyChanges, TheListsOwnTransactionEndsTheDeletesOfItsRecordsDetails) {
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    MasterSaveFixture fx(Flags({dcfDetails}));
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
    // The saves in it likewise: the edited line and the master are modified again.
    EXPECT_EQ(fx.kept->IsModified(), !commit);
    EXPECT_EQ(fx.master->IsModified(), !commit);
    // A transaction that ended once tells nothing more.
    fx.notes->RollbackTransaction();
    EXPECT_EQ(fx.details->DeletedCount(), commit ? 0 : 2);
  }
}

TEST(DataRecords, RightsAreTheClassRecordsUnlessSecurityIsOff) {
  ListFixture fx;
  // The class record grants the logged user the right to delete only.
  SetClassAcl(*fx.dataClass, "tester:d");
  EXPECT_TRUE(fx.notes->CheckRight("d", false));
  EXPECT_THROW(fx.notes->CheckRight("w", false), EAccessDenied);
  EXPECT_FALSE(fx.notes->CheckRightSilent("w", false));
  EXPECT_TRUE(fx.notes->CheckAnyRight("w,d", false));
  EXPECT_THROW(fx.notes->CheckAnyRight("w,c", false), EAccessDenied);

  // Counted: two switches on and one off leave it off.
  fx.notes->SetDisableSecurity(true);
  fx.notes->SetDisableSecurity(true);
  fx.notes->SetDisableSecurity(false);
  EXPECT_TRUE(fx.notes->DisableSecurity());
  EXPECT_TRUE(fx.notes->CheckRight("w", false));
  EXPECT_TRUE(fx.notes->CheckRightSilent("w", false));
  EXPECT_TRUE(fx.notes->CheckAnyRight("w,c", false));
  // The records of the list see it too.
  RefPtr<TDataRecord> r = fx.StoredIn(*fx.notes, "n1");
  EXPECT_TRUE(r->CheckRightSilent("w", false));
  fx.notes->SetDisableSecurity(false);
  EXPECT_FALSE(fx.notes->DisableSecurity());
  EXPECT_FALSE(fx.notes->CheckRightSilent("w", false));
}

// Any of several right codes, given as codes: the class record's answer unless the list's
// security is off; no codes grant nothing.
TEST(DataRecords, AnyOfTheRightCodesIsTheClassRecordsUnlessSecurityIsOff) {
  struct Case {
    const char* name;
    std::vector<std::string> rights;
    bool securityOff;
    bool granted;
  };
  const Case cases[] = {
      {"one granted", {"w", "d"}, false, true},
      {"none granted", {"w", "c"}, false, false},
      {"no codes", {}, false, false},
      {"security off", {"w", "c"}, true, true},
      {"security off, no codes", {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture fx;
    SetClassAcl(*fx.dataClass, "tester:d");
    if (c.securityOff) fx.notes->SetDisableSecurity(true);
    if (c.granted) {
      EXPECT_TRUE(fx.notes->CheckAnyRight(c.rights, false));
      continue;
    }
    try {
      fx.notes->CheckAnyRight(c.rights, false);
      ADD_FAILURE() << "granted";
    } catch (const EAccessDenied& e) {
      if (c.rights.empty()) EXPECT_EQ(e.Message().rfind("You do not have '' right granted on ", 0), 0u) << e.Message();
    }
  }
}

TEST(DataRecords, CreateRecordsKeepsClassRightsRelationAndArchive) {
  ListFixture fx;
  RefPtr<TDataRecord> master = fx.StoredIn(*fx.notes, "m1");
  TTestRelation relation;
  RefPtr<TDataRecords> details = New<TDataRecords>(&fx.session, fx.lines.get(), TRights("d,w"));
  details->SetMasterRecordRelation(&relation);
  details->SetSearchArchive(true);
  RefPtr<TRecords> made = details->CreateRecords();
  auto* copy = dynamic_cast<TDataRecords*>(made.get());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->DataClass(), fx.lines.get());
  EXPECT_EQ(copy->DataDenyRights().ToString(), "d,w");
  EXPECT_EQ(copy->MasterRecordRelation(), &relation);
  EXPECT_TRUE(copy->SearchArchive());
  EXPECT_EQ(copy->Count(), 0);
  RefPtr<TRecord> record = details->CreateRecord();
  EXPECT_EQ(dynamic_cast<TDataRecord*>(record.get())->DataClass(), fx.lines.get());
  EXPECT_EQ(record->Records(), static_cast<IRecordList*>(details.get()));
}

TEST(DataRecords, AssignTakesRecordsConditionAndBorrowsTheTransaction) {
  ListFixture fx;
  fx.StoredIn(*fx.notes, "n1");
  fx.notes->SetName("notes");
  fx.notes->Options()->MaxRecordCount = 5;
  fx.notes->GetCondition()->Where("NAME", TConditionOperator::coEqual, Variant("a"));
  RefPtr<ITransaction> t = fx.notes->StartTransaction();

  RefPtr<TDataRecords> target = New<TDataRecords>(&fx.session, fx.dataClass.get());
  target->GetSorting()->Add("NAME", "asc");
  target->Assign(fx.notes.get());
  EXPECT_EQ(target->Name(), "notes");
  EXPECT_EQ(target->Options()->MaxRecordCount, 5);
  ASSERT_EQ(target->Count(), 1);
  EXPECT_NE(target->Get(0), fx.notes->Get(0));
  EXPECT_EQ(target->GetCondition()->ToString(), fx.notes->GetCondition()->ToString());
  EXPECT_FALSE(target->SortingCreated());  // the source has none
  EXPECT_EQ(target->GetTransaction(), t);
  EXPECT_FALSE(target->TransactionOwner());
  target->CommitTransaction();  // borrowed: nothing
  EXPECT_EQ(fx.session.Log(), Log({"/transaction/start tid=1"}));
}

TEST(DataRecords, AssignAndCopyRefuseForeignSources) {
  ListFixture fx;
  RefPtr<TDataClass> other = NotesClass(fx.session, 0, "note");  // differs only in case
  RefPtr<TDataRecords> foreign = New<TDataRecords>(&fx.session, other.get());
  EXPECT_THROW(fx.notes->Assign(foreign.get()), EAssertionFailed);
  TClassFields fields;
  AddDataField(fields, "ID");
  RefPtr<TTestRecords> plain = New<TTestRecords>(nullptr, &fields);
  EXPECT_EQ(ThrownMessage([&] { fx.notes->Assign(plain.get()); }), "TTestRecords cannot be assigned to TDataRecords");
  EXPECT_EQ(ThrownMessage([&] { fx.notes->Copy(plain.get()); }), "Cannot copy TTestRecords to TDataRecords");

  RefPtr<TDataRecords> source = New<TDataRecords>(&fx.session, fx.dataClass.get());
  source->SetLabel("Copied");
  fx.StoredIn(*source, "n1");
  fx.notes->Copy(source.get());
  EXPECT_EQ(fx.notes->Label(), "Copied");
  EXPECT_EQ(fx.notes->Count(), 1);
}

TEST(DataRecords, LockedMasterLocksTheDetailList) {
  DetailFixture fx;
  EXPECT_FALSE(fx.details->GetLockEvents());
  fx.notes->LockEvents_();
  EXPECT_TRUE(fx.details->GetLockEvents());
  fx.notes->UnlockEvents();
  EXPECT_FALSE(fx.details->GetLockEvents());
}

TEST(DataRecordsOpen, ReadsOnceUntilRefreshed) {
  EventLog events;  // outlives the list, which tells it of its end
  ListFixture fx;
  RefPtr<TEventRecorder> recorder = New<TEventRecorder>("list", &events);
  fx.notes->Subscribe(recorder.get(), false);
  fx.session.ReadResults.push_back({Notes({"n1", "n2"}), nullptr, Notes({"n3"}, "archive")});
  fx.notes->Open();
  EXPECT_TRUE(fx.notes->IsOpened());
  EXPECT_EQ(Ids(*fx.notes), "n1,n2,n3");
  EXPECT_EQ(V2Str(fx.notes->Get(1)->GetValueByName("NAME")), "name n2");
  EXPECT_EQ(fx.notes->Get(0)->Status(), usUnmodified);
  EXPECT_EQ(fx.notes->Get(0)->Records(), static_cast<IRecordList*>(fx.notes.get()));
  // Loaded with the events locked: only the open event is heard.
  EXPECT_EQ(events, EventLog({"list:Open"}));
  EXPECT_FALSE(fx.notes->GetLockEvents());
  fx.notes->Open();
  EXPECT_EQ(fx.session.Log(), Log({ReadLine(EmptyCondition(), EmptySorting())}));

  fx.session.ReadResults.push_back({Notes({"n4"})});
  fx.notes->Refresh(false);
  EXPECT_EQ(Ids(*fx.notes), "n4");
  EXPECT_EQ(fx.session.Log().size(), 2u);
}

TEST(DataRecordsOpen, WhatTheReadCarries) {
  struct Case {
    const char* name;
    std::function<void(ListFixture&)> setUp;
    std::function<std::string(ListFixture&)> expected;
  };
  const Case cases[] = {
      {"no condition", [](ListFixture&) {},
       [](ListFixture&) { return ReadLine(EmptyCondition(), EmptySorting()); }},
      {"an empty condition", [](ListFixture& fx) { fx.notes->GetCondition(); },
       [](ListFixture&) { return ReadLine(EmptyCondition(), EmptySorting()); }},
      {"the condition in one bracket and the sorting",
       [](ListFixture& fx) {
         fx.notes->GetCondition()->Where("NAME", TConditionOperator::coEqual, Variant("a"));
         fx.notes->GetSorting()->Add("NAME", "desc");
       },
       [](ListFixture& fx) {
         RefPtr<TCondition> c = New<TCondition>();
         c->OpenBracket()->Assign(fx.notes->GetCondition().get());
         return ReadLine(Text(*c), fx.notes->GetSorting()->ToString());
       }},
      {"the read limit", [](ListFixture& fx) { fx.notes->Options()->MaxRecordCount = 7; },
       [](ListFixture&) {
         std::string line = ReadLine(EmptyCondition(), EmptySorting());
         return line.replace(line.find("maxRecordsCount=0"), 17, "maxRecordsCount=7");
       }},
      {"the archive", [](ListFixture& fx) { fx.notes->SetSearchArchive(true); },
       [](ListFixture&) {
         std::string line = ReadLine(EmptyCondition(), EmptySorting());
         return line.replace(line.find("includeArchive=false"), 20, "includeArchive=true");
       }},
      {"an administrator reads without security", [](ListFixture& fx) { fx.session.User->SetAdministrator(true); },
       [](ListFixture&) { return ReadLine(EmptyCondition(), EmptySorting(), "false"); }},
      {"security switched off", [](ListFixture& fx) { fx.notes->SetDisableSecurity(true); },
       [](ListFixture&) { return ReadLine(EmptyCondition(), EmptySorting(), "false"); }},
      {"nobody logged in", [](ListFixture& fx) { fx.session.User = nullptr; },
       [](ListFixture&) { return ReadLine(EmptyCondition(), EmptySorting()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture fx;
    c.setUp(fx);
    fx.notes->Open();
    EXPECT_EQ(fx.session.Log(), Log({c.expected(fx)}));
    EXPECT_TRUE(fx.notes->IsOpened());
  }
}

TEST(DataRecordsOpen, ReadsWithinTheListsTransaction) {
  ListFixture fx;
  fx.notes->StartTransaction();
  fx.notes->Open();
  EXPECT_EQ(fx.session.Log(),
            Log({"/transaction/start tid=1", ReadLine(EmptyCondition(), EmptySorting(), {}, "1")}));
}

TEST(DataRecordsOpen, LoggedUserItemsTakeTheUsersIDAtAnyDepth) {
  ListFixture fx;
  RefPtr<ICondition> c = fx.notes->GetCondition();
  c->Where("CUSR", TConditionOperator::coLoggedUser, Variant("someone"));
  c->And()->OpenBracket()->Where("OUSR", TConditionOperator::coLoggedUser, Variant());
  const std::string before = Text(*c);
  fx.notes->Open();
  ASSERT_EQ(fx.session.Log().size(), 1u);
  const std::string& line = fx.session.Log()[0];
  const std::string id = fx.session.User->ID;
  size_t count = 0;
  for (size_t at = line.find(id); at != std::string::npos; at = line.find(id, at + 1)) ++count;
  EXPECT_EQ(count, 2u) << line;
  EXPECT_EQ(line.find("someone"), std::string::npos) << line;
  // The list's own condition is left as it was.
  EXPECT_EQ(Text(*c), before);
}

TEST(DataRecordsOpen, ConditionAndSortingAreUnmodifiedAfterARead) {
  ListFixture fx;
  fx.notes->GetCondition()->Where("NAME", TConditionOperator::coEqual, Variant("a"));
  fx.notes->GetSorting()->Add("NAME", "asc");
  ASSERT_TRUE(fx.notes->GetCondition()->IsModified());
  ASSERT_TRUE(fx.notes->GetSorting()->IsModified());
  fx.notes->Open();
  EXPECT_FALSE(fx.notes->GetCondition()->IsModified());
  EXPECT_FALSE(fx.notes->GetSorting()->IsModified());
}

TEST(DataRecordsOpen, FailedReadLeavesTheListClosed) {
  EventLog events;  // outlives the list, which tells it of its end
  ListFixture fx;
  RefPtr<TEventRecorder> recorder = New<TEventRecorder>("list", &events);
  fx.notes->Subscribe(recorder.get(), false);
  fx.notes->GetCondition()->Where("NAME", TConditionOperator::coEqual, Variant("a"));
  fx.session.Refuse("/record/read", "no such table");
  EXPECT_THROW(fx.notes->Open(), EServerError);
  EXPECT_FALSE(fx.notes->IsOpened());
  EXPECT_FALSE(fx.notes->GetLockEvents());
  EXPECT_TRUE(fx.notes->GetCondition()->IsModified());
  EXPECT_TRUE(events.empty());
  // The next open reads again.
  fx.session.ReadResults.push_back({Notes({"n1"})});
  fx.notes->Open();
  EXPECT_EQ(Ids(*fx.notes), "n1");
  EXPECT_EQ(events, EventLog({"list:Open"}));
}

TEST(DataRecordsOpen, MemoryClassOpensWithoutReadOrEvent) {
  EventLog events;  // outlives the list, which tells it of its end
  ListFixture fx(Flags({dcfMemory}));
  RefPtr<TEventRecorder> recorder = New<TEventRecorder>("list", &events);
  fx.notes->Subscribe(recorder.get(), false);
  fx.notes->Open();
  EXPECT_TRUE(fx.notes->IsOpened());
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(fx.session.Log().empty());
}

TEST(DataRecordsOpen, DetailOfANewMasterStaysClosed) {
  ListFixture fx;
  RefPtr<TDataRecord> master = fx.notes->AddRecord();
  TTestRelation relation;
  RefPtr<TDataRecords> details = fx.DetailsOf(*master, relation);
  details->Open();
  EXPECT_FALSE(details->IsOpened());
  EXPECT_TRUE(fx.session.Log().empty());
  // Once the master is stored its details are read.
  master->SetStatus(usUnmodified);
  details->Open();
  EXPECT_TRUE(details->IsOpened());
  ASSERT_EQ(fx.session.Log().size(), 1u);
  EXPECT_EQ(fx.session.Log()[0].rfind("/record/read tid=0 CLS=LINE", 0), 0u);
}

TEST(DataRecordsOpen, TheRelationsRuleIsComputedOnceUntilClosed) {
  DetailFixture fx;
  fx.relation.RuleCondition = New<TCondition>();
  fx.relation.RuleCondition->Where("MEMO", TConditionOperator::coEqual, Variant("m1"));
  fx.details->SetSearchArchive(true);
  fx.details->Open();
  EXPECT_EQ(fx.relation.CheckRuleCalls, 1);
  ASSERT_EQ(fx.session.Log().size(), 1u);
  // Within one bracket holding the rule, and never from the archive.
  const std::string read = R"(includeArchive=false maxRecordsCount=0 condition=[{"operator":"(","subCondition":[)";
  EXPECT_NE(fx.session.Log()[0].find(read + R"({"field":"MEMO")"), std::string::npos) << fx.session.Log()[0];
  fx.details->Refresh(false);
  EXPECT_EQ(fx.relation.CheckRuleCalls, 1);
  fx.details->Close();
  EXPECT_FALSE(fx.relation.Calculated);
  fx.details->Open();
  EXPECT_EQ(fx.relation.CheckRuleCalls, 2);
}

TEST(DataRecordsOpen, LookupListShowsItsDefaultRecordFirst) {
  ListFixture fx;
  RefPtr<TDataRecord> owner = fx.StoredIn(*fx.notes, "o1");
  RefPtr<TDataRecord> none = New<TDataRecord>(&fx.session, fx.lines.get(), nullptr);
  TTestRelation relation;
  relation.MasterDependent = false;
  relation.Lookup = true;
  relation.Default = none.get();
  RefPtr<TDataRecords> choices = fx.DetailsOf(*owner, relation);
  fx.session.ReadResults.push_back({Notes({"l1", "l2"})});
  choices->Open();
  ASSERT_EQ(choices->Count(), 3);
  EXPECT_EQ(choices->Get(0), none.get());
  EXPECT_EQ(Ids(*choices), ",l1,l2");

  // A detail relation's default record is not shown.
  TTestRelation detail;
  detail.Default = none.get();
  RefPtr<TDataRecords> details = fx.DetailsOf(*owner, detail);
  details->Open();
  EXPECT_EQ(details->Count(), 0);
}

TEST(DataRecordsOpen, ABlockThatCannotBeLoadedLeavesTheListClosedAndEmpty) {
  ListFixture fx;
  // A row whose loading raises must not leave half an answer in an open list.
  class TRefusingRecords : public TDataRecords {
  public:
    using TDataRecords::TDataRecords;
    void OnLoadingRecord(const std::string&, int32_t index, bool&) override {
      if (index == 1) throw EConvertError("bad row");
    }
  };
  RefPtr<TRefusingRecords> list = New<TRefusingRecords>(&fx.session, fx.dataClass.get());
  fx.session.ReadResults.push_back({Notes({"n1", "n2"})});
  EXPECT_THROW(list->Open(), EConvertError);
  EXPECT_FALSE(list->IsOpened());
  EXPECT_EQ(list->Count(), 0);
  EXPECT_FALSE(list->GetLockEvents());
}

class DataRecordsCacheTest : public ::testing::Test {
protected:
  std::string Root() const { return cacheRoot_.Root(); }

  testing::ScopedCacheRoot cacheRoot_;
  testing::TempDir& dir_ = cacheRoot_.dir;
};

TEST_F(DataRecordsCacheTest, ClassFolderOrTheMastersFolder) {
  ListFixture fx;
  EXPECT_EQ(fx.notes->CacheDir(), Root() + "NOTE/");
  RefPtr<TDataRecord> master = fx.StoredIn(*fx.notes, "m1");
  struct Case {
    const char* label;
    std::string expected;
  };
  const Case cases[] = {
      {"Lines", "NOTE/first/Lines/"},
      {"../../x", "NOTE/first/_/_/x/"},
      {"", "NOTE/first/_/"},
  };
  TTestRelation relation;
  RefPtr<TDataRecords> details = fx.DetailsOf(*master, relation);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    relation.RelationLabel = c.label;
    const std::string folder = details->CacheDir();
    EXPECT_EQ(folder, Root() + c.expected);
    EXPECT_TRUE(IsPathInside(dir_.path(), folder));
  }
}

}  // namespace
}  // namespace velmoran::test
