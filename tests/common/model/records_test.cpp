/*
 * Checks how a record list behaves towards its records and its listeners. A fixture supplies a
 * list, the field list it reads and a recorder that turns notifications into text lines of one
 * log. A test fills the list with AddRow, subscribes the recorder at the point from which events
 * matter, acts, and then compares the order of ids, the log and the owner given by Records().
 * Records are reference counted, so a test that looks at a record after its list let it go holds a
 * RefPtr to it first.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/base/var_utils.h"
#include "common/model/data.h"
#include "common/model/record_value_match.h"
#include "common/model/records.h"
#include "platform/exception.h"
#include "support/class_model_helpers.h"
#include "support/record_event_recorder.h"
#include "support/test_records.h"

using namespace velmoran;
using velmoran::test::AddRow;
using velmoran::test::Ids;
using velmoran::test::ListFields;
using velmoran::test::TListRecord;
using velmoran::test::TTestRecords;
using velmoran::test::ThrownMessage;
using velmoran::testing::EventLog;
using velmoran::testing::TEventRecorder;

namespace {

// A list watched by "L", with the records a, b and c.
struct Fixture {
  EventLog log;  // outlives the list that writes into it
  // Lists point at these fields, those from NewList included, so the fields are declared before
  // the list: members are destroyed in reverse order and the list goes first.
  ListFields fields;
  RefPtr<TTestRecords> list{New<TTestRecords>(nullptr, &fields.list)};
  RefPtr<TEventRecorder> recorder{New<TEventRecorder>("L", &log)};

  // The codes 1, 2 and 3 rise with the ids, so a sort by CODE has one clear result. Called after
  // Watch, the three inserts land in the log and a test has to clear it before comparing.
  Fixture& Abc() {
    AddRow(*list, "a", "Alpha", 1);
    AddRow(*list, "b", "Beta", 2);
    AddRow(*list, "c", "Gamma", 3);
    return *this;
  }
  // Starts recording from here on; what happened to the list earlier is not in the log.
  Fixture& Watch() {
    list->Subscribe(recorder.get(), false);
    return *this;
  }
  // The new list shares the fields but not the listener: a test that wants its events subscribes
  // the recorder itself, and these then carry the same "L" prefix.
  RefPtr<TTestRecords> NewList() { return New<TTestRecords>(nullptr, &fields.list); }
};

// Rows (ID, NAME, CODE, ACL) with the source "SRC".
RefPtr<TData> ThreeRows() {
  RefPtr<TData> data(New<TData>());
  // The names are in mixed case on purpose of the lookup: the tests ask for "NAME" and still find
  // the column "name". There is no PARENT column, and EXTRA is given no values.
  for (const char* name : {"id", "name", "CODE", "acl", "EXTRA"}) data->GetFields()->Add(name);
  data->SetSource("SRC");
  data->SetRecordsCount(3);
  for (int32_t r = 0; r < 3; ++r) {
    // Row 2, for example, becomes id "c", name "row2", code 20 and acl "u2:r", so a value read
    // back tells which row it came from.
    data->SetValue(r, 0, Variant(std::string(1, static_cast<char>('a' + r))));
    data->SetValue(r, 1, Variant("row" + std::to_string(r)));
    data->SetValue(r, 2, Variant(r * 10));
    data->SetValue(r, 3, Variant("u" + std::to_string(r) + ":r"));
  }
  return data;
}

}  // namespace

TEST(Records, AddCreatesANewEditingRecordWithEveryFieldChanged) {
  Fixture f;
  f.Watch();
  RefPtr<TRecord> record = f.list->Add();
  // Add also opens the list, as the next check shows, but no Open entry is told for it.
  EXPECT_EQ(f.log, (EventLog{"L:BeforeInsert", "L:AfterInsert"}));
  EXPECT_TRUE(f.list->IsOpened());
  EXPECT_EQ(record->Status(), usNew);
  // The record comes back already in editing, with one edit lock that a later Cancel or the like
  // has to end.
  EXPECT_EQ(record->EditLock(), 1);
  EXPECT_EQ(record->Records(), f.list.get());
  for (int32_t k = 0; k < record->FieldCount(); ++k) EXPECT_TRUE(record->GetValueIsChangedByIndex(k));

  // Locked events: the record is still made, silently.
  f.log.clear();
  // The lock and the unlock belong together; without the unlock the list would stay silent for
  // what follows. The returned reference is dropped, so the count of 2 also shows that the list
  // itself holds the record.
  f.list->LockEvents_();
  f.list->Add();
  f.list->UnlockEvents();
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.list->Count(), 2);
}

TEST(Records, InsertAndAppendOfCopiesAndOfRecordsThemselves) {
  Fixture f;
  f.Abc();
  RefPtr<TRecord> loaded = f.list->Get(1);
  // A row from AddRow is new. Storing another status on the source is what lets the checks below
  // tell a copy that is made new from one that takes over the source's status.
  static_cast<TListRecord*>(loaded.get())->StoreStatus(usUnmodified);
  RefPtr<TTestRecords> other = f.NewList();
  other->Subscribe(f.recorder.get(), false);

  // The third argument asks for a copy and the fourth locks the events.
  RefPtr<TRecord> inserted = other->Insert(0, loaded.get(), true, false);
  EXPECT_NE(inserted.get(), loaded.get());
  EXPECT_EQ(inserted->Status(), usNew) << "an inserted copy is new";
  EXPECT_EQ(V2Str(inserted->GetValueByName("NAME")), "Beta");

  RefPtr<TRecord> appended = other->Append(loaded.get(), true, false, true);
  EXPECT_EQ(appended->Status(), usUnmodified) << "an appended copy takes the source's status";

  // Without the copy flag the very same record goes in, so c is now held by both lists.
  RefPtr<TRecord> itself = other->Insert(1, f.list->Get(2), false, false);
  EXPECT_EQ(itself.get(), f.list->Get(2));
  // The first copy of b went to 0, the appended one behind it, and c at index 1 pushed the latter
  // to 2. In the log, an inserted copy gets its values before AfterInsert is told, an appended one
  // after it, which is why AfterChange changes sides between the first two groups.
  EXPECT_EQ(Ids(*other), "b,c,b");
  // A copy tells its values changed as a whole (Assign), the record itself does not.
  EXPECT_EQ(f.log, (EventLog{"L:BeforeInsert", "L:AfterChange(-1,)", "L:AfterInsert", "L:BeforeInsert",
                             "L:AfterInsert", "L:AfterChange(-1,)", "L:BeforeInsert", "L:AfterInsert"}));

  // A whole list appended never tells of its inserts.
  f.log.clear();
  // The a, b and c of the source follow the b, c, b already there. Neither the equal ids nor c,
  // which is in the list already, are merged.
  other->Append(f.list.get(), false, false);
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(Ids(*other), "b,c,b,a,b,c");

  // Inserting with locked events tells nobody either.
  other->Insert(0, loaded.get(), true, true);
  EXPECT_TRUE(f.log.empty());
}

TEST(Records, IndicesOutsideTheListRaiseOrAreIgnored) {
  Fixture f;
  f.Abc();
  // With three records the valid indices are 0 to 2, so 3 is the nearest wrong one above and -1
  // the nearest below. The message carries the index asked for.
  EXPECT_EQ(ThrownMessage([&] { f.list->Get(3); }), "List index out of bounds (3)");
  EXPECT_EQ(ThrownMessage([&] { f.list->Get(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(ThrownMessage([&] { f.list->GetDeleted(0); }), "List index out of bounds (0)");
  EXPECT_EQ(ThrownMessage([&] { f.list->Insert(4, f.list->Get(0), true, false); }), "List index out of bounds (4)");
  EXPECT_EQ(ThrownMessage([&] { f.list->Append(nullptr, false, false, true); }), "Records.Append: no record given");
  // Deleting and removing are lenient where reading and inserting raise: an index outside the list
  // does nothing, and the ids below prove that no neighbour was taken instead.
  f.list->Delete(3);
  f.list->Remove(3);
  f.list->Remove(-1);
  EXPECT_EQ(Ids(*f.list), "a,b,c");
  EXPECT_EQ(f.list->First()->GetID(), Variant("a"));
  EXPECT_EQ(f.list->Last()->GetID(), Variant("c"));
  EXPECT_EQ(f.list->ToArray().size(), 3u);
  RefPtr<TTestRecords> empty = f.NewList();
  // An empty list answers First and Last with null and does not raise, so callers have to test the
  // result.
  EXPECT_EQ(empty->First(), nullptr);
  EXPECT_EQ(empty->Last(), nullptr);
}

TEST(Records, DeleteRunsTheRecordsDeleteAndKeepsStoredRecords) {
  Fixture f;
  f.Abc();
  auto* b = f.list->Get<TListRecord>(1);
  auto* c = f.list->Get<TListRecord>(2);
  // Both records ask to be kept, and just the status differs: c counts as stored, b is still new.
  // So the different outcomes below come from the status alone.
  b->KeepDeleted = true;
  c->KeepDeleted = true;
  c->StoreStatus(usUnmodified);
  f.Watch();

  // The higher index goes first, so that b is still at index 1 for the second delete.
  f.list->Delete(2);
  EXPECT_EQ(Ids(*f.list), "a,b");
  EXPECT_EQ(f.list->DeletedCount(), 1) << "a stored record is kept for later";
  // The plain pointer c stays usable because the list's deleted records hold it. Once ClearDeleted
  // has run at the end, nothing here holds it any more.
  EXPECT_EQ(f.list->GetDeleted(0), c);
  EXPECT_EQ(c->Status(), usDeleted);
  EXPECT_EQ(c->Records(), nullptr);
  EXPECT_EQ(f.log, (EventLog{"L:BeforeDelete", "L:AfterDelete"}));

  f.list->Delete(1);
  EXPECT_EQ(f.list->DeletedCount(), 1) << "a new record is not kept";

  // A refused delete leaves the record where it was.
  f.list->Get<TListRecord>(0)->AllowDelete = false;
  f.list->DeleteAll();
  EXPECT_EQ(Ids(*f.list), "a");
  f.list->Get<TListRecord>(0)->AllowDelete = true;
  f.list->DeleteAll();
  EXPECT_EQ(f.list->Count(), 0);

  f.list->ClearDeleted();
  EXPECT_EQ(f.list->DeletedCount(), 0);
}

TEST(Records, ClearTellsOnlyWhenThereWasSomethingToClear) {
  Fixture f;
  f.Watch();
  // The list holds nothing yet, so the listeners hear nothing of this call.
  f.list->Clear();
  EXPECT_TRUE(f.log.empty());
  f.Abc();
  // Without this reference the record could be destroyed by Clear, and the checks on it afterwards
  // would read freed memory.
  RefPtr<TRecord> kept = f.list->Get(0);
  f.log.clear();
  f.list->Clear();
  EXPECT_EQ(f.log, (EventLog{"L:Clear"}));
  EXPECT_EQ(f.list->Count(), 0);
  EXPECT_EQ(kept->Records(), nullptr) << "a record let go of is detached";
  EXPECT_EQ(kept->GetRecordIndex(), -1);
}

TEST(Records, OpenCloseAndRefresh) {
  Fixture f;
  f.Watch();
  f.list->Close();
  EXPECT_TRUE(f.log.empty()) << "a closed list does not close again";
  f.list->Open();
  EXPECT_TRUE(f.list->IsOpened());
  f.Abc();
  f.log.clear();
  // Refresh tells Clear and then Open, with no Close in between. The three records are needed
  // here, since clearing an empty list is not told.
  f.list->Refresh(false);
  EXPECT_EQ(f.log, (EventLog{"L:Clear", "L:Open"}));
  f.log.clear();
  f.list->Close();
  EXPECT_EQ(f.log, (EventLog{"L:Close"}));
  EXPECT_FALSE(f.list->IsOpened());
}

TEST(Records, LoadSkipsARefusedRowAndTakesColumnsByName) {
  Fixture f;
  f.Watch();
  // Refuses the row with index 1, the one with id "b".
  f.list->RefuseLoading = {1};
  // The data block is a temporary that lives until the end of this statement, so the list can't
  // rely on it later: the values checked below have to be its own.
  f.list->Load(ThreeRows().get());
  EXPECT_EQ(Ids(*f.list), "a,c");
  // The refused row shows up here as well: the list is asked about a row first and then drops it.
  // CalcFields, in contrast, is told just twice, once for each record that was kept.
  EXPECT_EQ(f.list->Loading, (std::vector<std::string>{"SRC:0", "SRC:1", "SRC:2"}));
  EXPECT_EQ(f.log, (EventLog{"L:CalcFields", "L:CalcFields"})) << "no insert events";
  EXPECT_TRUE(f.list->IsOpened());
  for (int32_t k = 0; k < f.list->Count(); ++k) EXPECT_EQ(f.list->Get(k)->Status(), usUnmodified);
  // The record at index 1 comes from data row 2, as the refused row leaves no gap. Its code is 2 *
  // 10 = 20; a mix-up of the two indices would give 10.
  TRecord* c = f.list->Get(1);
  EXPECT_EQ(c->GetValueByName("NAME"), Variant("row2"));
  EXPECT_EQ(c->GetValueByName("CODE"), Variant(20));
  EXPECT_TRUE(c->GetValueByName("PARENT").IsEmpty()) << "a field without a column stays Unassigned";
  EXPECT_EQ(c->Acl(), "u2:r");
  EXPECT_EQ(c->Records(), f.list.get());

  // Load appends; a nil data block only opens the list.
  f.list->RefuseLoading.clear();
  // Loading the same rows again adds them behind the first two without looking for equal ids,
  // unlike Copy, which merges.
  f.list->Load(ThreeRows().get());
  EXPECT_EQ(Ids(*f.list), "a,c,a,b,c");
  RefPtr<TTestRecords> other = f.NewList();
  other->Load(nullptr);
  EXPECT_TRUE(other->IsOpened());
  EXPECT_EQ(other->Count(), 0);
}

TEST(Records, CancellingANewRecordTakesItOutOfTheList) {
  Fixture f;
  f.Abc();
  RefPtr<TRecord> added = f.list->Add();
  // Subscribed after Add, so that the log holds the cancel and nothing of the insert.
  f.Watch();
  // Cancelling a record that was never stored ends in its deletion: the cancel events come as a
  // complete pair, then the delete events. The status becomes usNewDeleted and not usDeleted, and
  // the list does not keep the record among its deleted ones.
  added->Cancel();
  EXPECT_EQ(f.log, (EventLog{"L:BeforeCancel", "L:AfterCancel", "L:BeforeDelete", "L:AfterDelete"}));
  EXPECT_EQ(Ids(*f.list), "a,b,c");
  EXPECT_EQ(added->Status(), usNewDeleted);
  EXPECT_EQ(added->Records(), nullptr);
  EXPECT_EQ(f.list->DeletedCount(), 0);
}

TEST(Records, ARecordHeldByTwoListsStaysWithTheOtherWhenOneLetsGo) {
  // Table: which list lets go first; the record must stay owned by the list still
  // holding it, whichever it is.
  for (const bool firstLetsGo : {true, false}) {
    SCOPED_TRACE(firstLetsGo ? "the first list lets go" : "the second list lets go");
    Fixture f;
    f.Abc();
    RefPtr<TRecord> b = f.list->Get(1);
    RefPtr<TTestRecords> second = f.NewList();
    // The last argument attaches the record to this list. From here b is in both lists, but
    // Records() can name just one of them.
    second->Append(b.get(), false, false, true);
    EXPECT_EQ(b->Records(), second.get()) << "the list attaching it last owns it";

    TRecords& leaving = firstLetsGo ? static_cast<TRecords&>(*f.list) : *second;
    TRecords& holding = firstLetsGo ? static_cast<TRecords&>(*second) : *f.list;
    // In the first round the list that leaves is not the owner, so the owner has to stay as it is.
    // In the second round the owner itself leaves, and the ownership has to pass back to the first
    // list, which still holds b.
    leaving.Remove(b.get());
    EXPECT_EQ(b->Records(), &holding);
    // The index is 1 in the first list and 0 in the second, so the check asks just for a record
    // that is found.
    EXPECT_GE(b->GetRecordIndex(), 0);
    holding.Remove(b.get());
    EXPECT_EQ(b->Records(), nullptr);
  }
}

TEST(Records, AppendedListsKeepTheirRecordsWhenTheSourceGoes) {
  Fixture f;
  RefPtr<TTestRecords> target = f.NewList();
  {
    RefPtr<TTestRecords> source = f.NewList();
    AddRow(*source, "x", "X", 1);
    // The source list ends with this block. Its end must neither destroy x, which the target
    // holds, nor clear the owner that x has by then.
    target->Append(source.get(), false, false);
  }
  ASSERT_EQ(target->Count(), 1);
  EXPECT_EQ(target->Get(0)->Records(), target.get());
  // The delete starts at the record and finds its list through Records(); with a lost owner the
  // record would stay in the target.
  target->Get(0)->Delete();
  EXPECT_EQ(target->Count(), 0) << "the record's delete reaches the list holding it";
}

TEST(Records, DeleteByIndexOfARecordOwnedElsewhere) {
  Fixture f;
  f.Abc();
  // The viewer holds b while Records() names another list. So the viewer's delete has to remove b
  // from the viewer itself; going by the record's owner would miss it.
  RefPtr<TRecord> b = f.list->Get(1);
  RefPtr<TTestRecords> viewer = f.NewList();
  viewer->Append(b.get(), false, false, false);  // held, not attached
  ASSERT_EQ(b->Records(), f.list.get());

  // Refused: nothing changes, the owner stays.
  static_cast<TListRecord*>(b.get())->AllowDelete = false;
  // The refusal counts in a list that is not the owner as well.
  viewer->Delete(0);
  EXPECT_EQ(viewer->Count(), 1);
  EXPECT_EQ(b->Records(), f.list.get());

  static_cast<TListRecord*>(b.get())->AllowDelete = true;
  viewer->Delete(0);
  EXPECT_EQ(viewer->Count(), 0) << "taken out of the list deleting it";
  EXPECT_EQ(b->Records(), f.list.get()) << "and still owned by the list holding it";
}

TEST(Records, FindOnOneAndOnSeveralFields) {
  Fixture f;
  f.Abc();
  // Shares the code 2 with b: a search for that code has to return b, the first in list order, and
  // just the search on ID and CODE together reaches d.
  AddRow(*f.list, "d", "Äpfel", 2);
  struct Case {
    const char* fields;
    Variant value;
    bool caseInsensitive;
    const char* expected;  // id, or "" for none
  };
  // An unknown field raises, so the cases expecting no record also show that the name was
  // understood: "name" in lower case, and "ID, CODE" with a blank after the comma, where a is
  // found but has the code 1.
  const Case cases[] = {
      {"NAME", Variant("Beta"), false, "b"},
      {"name", Variant("beta"), false, ""},
      {"NAME", Variant("beta"), true, "b"},
      {"NAME", Variant("äPFEL"), true, "d"},  // Unicode case folding
      {"NAME", Variant::FromString("Beta", varString), false, "b"},
      {"NAME", Variant::FromString("Äpfel", varOleStr), false, "d"},
      {"CODE", Variant("2"), false, "b"},      // a text against a number: as text
      {"CODE", Variant(int16_t{3}), false, "c"},
      {"ID,CODE", VarArrayOf({Variant("d"), Variant(2)}), false, "d"},
      {"ID, CODE", VarArrayOf({Variant("a"), Variant(2)}), false, ""},
      {"ID,NAME", VarArrayOf({Variant("B"), Variant("BETA")}), true, "b"},
      {"ID,NAME", VarArrayOf({Variant("B"), Variant("BETA")}), false, ""},
      {"PARENT", Variant(""), false, ""},      // Unassigned is no empty text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + " = " + V2Str(c.value));
    // Several fields take an array with one value for each field, in the order of the names, and
    // one record has to match them all.
    TRecord* found = f.list->Find(c.fields, c.value, c.caseInsensitive);
    EXPECT_EQ(found ? V2Str(found->GetID()) : "", c.expected);
  }
  EXPECT_EQ(f.list->GetByID(Variant("c")), f.list->Get(2));
  EXPECT_EQ(f.list->GetByID(Variant("C")), nullptr) << "ids compare exactly";

  EXPECT_EQ(ThrownMessage([&] { f.list->Find("", Variant(1), false); }), "Fields value cannot be empty in Locate");
  EXPECT_EQ(ThrownMessage([&] { f.list->Find("NOPE", Variant(1), false); }), "Field NOPE Does not exist.");
  EXPECT_EQ(ThrownMessage([&] { f.list->Find("ID,NOPE", VarArrayOf({Variant(1), Variant(2)}), false); }),
            "Field NOPE Does not exits.");
  // Too few values raise. Comparing just the fields that have a value would find a here, although
  // nothing was said about its name.
  EXPECT_EQ(ThrownMessage([&] { f.list->Find("ID,NAME", VarArrayOf({Variant("a")}), false); }),
            "Locate: 2 fields but 1 values");
  EXPECT_EQ(f.NewList()->Find("NOPE", Variant(1), false), nullptr) << "an empty list finds nothing, asks nothing";
}

TEST(RecordValuesMatch, TextsMatchAcrossTheirKinds) {
  struct Case {
    Variant a, b;
    bool caseInsensitive, expected;
  };
  // A number matches a text through its text form, so 5 equals "5". Null and Unassigned are kept
  // apart from the empty text, yet Null matches Null, unlike in SQL. Case is folded for accented
  // letters too, but just when asked for.
  const Case cases[] = {
      {Variant::FromString("Straße", varString), Variant("Straße"), false, true},
      {Variant::FromString("ÉTÉ", varOleStr), Variant::FromString("été", varString), true, true},
      {Variant::FromString("ÉTÉ", varOleStr), Variant::FromString("été", varString), false, false},
      {Variant(5), Variant("5"), false, true},
      {Variant(5), Variant(int64_t{5}), false, true},
      {Variant::Null(), Variant(""), false, false},
      {Variant(), Variant(""), false, false},
      {Variant::Null(), Variant::Null(), false, true},
      {Variant::FromBytes("ab"), Variant::FromBytes("ab"), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(V2Str(c.a) + " / " + V2Str(c.b));
    EXPECT_EQ(RecordValuesMatch(c.a, c.b, c.caseInsensitive), c.expected);
  }
}

TEST(Records, SortAndReverse) {
  Fixture f;
  f.Abc();
  f.Watch();
  // Right minus left sorts downwards: for a and c it gives 3 - 1 = 2, a positive number, which
  // puts a behind c. The last argument decides whether the listeners are told.
  f.list->Sort([](TRecord* l, TRecord* r) { return V2Int(r->GetValueByName("CODE")) - V2Int(l->GetValueByName("CODE")); },
               true);
  EXPECT_EQ(Ids(*f.list), "c,b,a");
  EXPECT_EQ(f.log, (EventLog{"L:BeforeSort", "L:AfterSort"}));
  f.log.clear();
  // Calling all records equal shows that the sort is stable: any exchange would change the order
  // c, b, a.
  f.list->Sort([](TRecord*, TRecord*) { return 0; }, false);
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(Ids(*f.list), "c,b,a") << "equal records keep their order";

  f.list->Reverse();
  EXPECT_EQ(Ids(*f.list), "a,b,c");
  EXPECT_EQ(f.log, (EventLog{"L:BeforeSort", "L:AfterSort"}));

  // A failing comparison still ends the sort for the listeners and keeps every record.
  f.log.clear();
  // The return type is written out because a lambda that just throws would otherwise return void
  // and not fit as a comparison.
  EXPECT_EQ(ThrownMessage([&] { f.list->Sort([](TRecord*, TRecord*) -> int32_t { throw Exception("bad"); }, true); }),
            "bad");
  EXPECT_EQ(f.log, (EventLog{"L:BeforeSort", "L:AfterSort"}));
  EXPECT_EQ(Ids(*f.list), "a,b,c");
}

TEST(Records, AnInconsistentComparisonKeepsEveryRecord) {
  Fixture f;
  for (int i = 0; i < 40; ++i) AddRow(*f.list, std::to_string(i), "n", i);
  int calls = 0;
  // The results run 0, 1, -1, 0 and so on, whichever records are compared, so they describe no
  // order at all. std::sort has undefined behaviour with such a comparison; the list has to end
  // its sort and keep its records. The resulting order is left open.
  f.list->Sort([&](TRecord*, TRecord*) { return (++calls % 3) - 1; }, false);
  ASSERT_EQ(f.list->Count(), 40);
  // The count alone would not notice one record overwriting another. Forty different ids prove
  // that none was lost or doubled.
  std::set<std::string> ids;
  for (int32_t k = 0; k < f.list->Count(); ++k) ids.insert(V2Str(f.list->Get(k)->GetID()));
  EXPECT_EQ(ids.size(), 40u);
}

TEST(Records, TopologicalSortPutsRecordsAfterTheirDependencies) {
  Fixture f;
  AddRow(*f.list, "child", "", 1, "parent");
  AddRow(*f.list, "grandchild", "", 2, "child");
  AddRow(*f.list, "parent", "", 3);
  AddRow(*f.list, "alone", "", 4);
  f.Watch();
  // A name for the lambdas, which look up the parent in the list while that list is being sorted;
  // so GetByID has to work during the sort.
  TRecords& list = *f.list;
  f.list->TopologicalSort([&](TRecord* r) -> std::vector<TRecord*> {
    return {list.GetByID(r->GetValueByName("PARENT"))};  // null for none: skipped
  });
  // The order among independent records is pinned too: alone comes before parent, although it was
  // added after it.
  EXPECT_EQ(Ids(*f.list), "alone,parent,child,grandchild");
  EXPECT_EQ(f.log, (EventLog{"L:BeforeSort", "L:AfterSort"}));

  // A cycle fails, leaves the order and still ends the sort.
  f.list->Get(1)->SetValueByName("PARENT", Variant("child"));  // parent <- child <- parent
  f.log.clear();
  EXPECT_NE(ThrownMessage([&] {
              f.list->TopologicalSort([&](TRecord* r) -> std::vector<TRecord*> {
                return {list.GetByID(r->GetValueByName("PARENT"))};
              });
            }).find("Cycle"),
            std::string::npos);
  EXPECT_EQ(Ids(*f.list), "alone,parent,child,grandchild");
  EXPECT_EQ(f.log, (EventLog{"L:BeforeSort", "L:AfterSort"}));
}

TEST(Records, NamedTopologicalSort) {
  Fixture f;
  AddRow(*f.list, "c", "", 1, "b");
  AddRow(*f.list, "b", "", 2, "a");
  AddRow(*f.list, "a", "", 3);
  f.Watch();
  auto name = [](TRecord* r) { return V2Str(r->GetID()); };
  // Returns one name in each case, also for a, which was added without a parent. A name that
  // belongs to no record therefore must not stop the sort.
  auto dependsOn = [](TRecord* r) { return std::vector<std::string>{V2Str(r->GetValueByName("PARENT"))}; };
  f.list->NamedTopologicalSort(name, dependsOn);
  EXPECT_EQ(Ids(*f.list), "a,b,c");
  EXPECT_EQ(f.log, (EventLog{"L:BeforeSort", "L:AfterSort"}));

  // One record: nothing to sort, nothing told.
  f.log.clear();
  RefPtr<TTestRecords> one = f.NewList();
  // Added before the subscription, so an entry in the log could come just from the sort.
  AddRow(*one, "x", "", 1);
  one->Subscribe(f.recorder.get(), false);
  one->NamedTopologicalSort(name, dependsOn);
  EXPECT_TRUE(f.log.empty());

  // Two records of one name: the sorter keeps one, the list keeps both.
  AddRow(*f.list, "a", "second a", 4);
  f.list->NamedTopologicalSort(name, dependsOn);
  EXPECT_EQ(f.list->Count(), 4);
  EXPECT_EQ(Ids(*f.list), "a,b,c,a");
}

TEST(Records, AssignCopiesActiveAndDeletedRecordsSilently) {
  Fixture f;
  f.Abc();
  auto* c = f.list->Get<TListRecord>(2);
  // Both settings are needed for c to end up among the deleted records of the source; a record
  // still new would be dropped.
  c->KeepDeleted = true;
  c->StoreStatus(usUnmodified);
  c->Delete();
  ASSERT_EQ(f.list->DeletedCount(), 1);

  RefPtr<TTestRecords> copy = f.NewList();
  // Gives Assign something to clear: the old record has to be gone afterwards, and its removal is
  // what the Clear entry tells of.
  AddRow(*copy, "old", "", 0);
  copy->Subscribe(f.recorder.get(), false);
  copy->Assign(f.list.get());
  EXPECT_EQ(Ids(*copy), "a,b");
  EXPECT_NE(copy->Get(0), f.list->Get(0)) << "copies, not the records";
  EXPECT_EQ(copy->Get(0)->Records(), copy.get());
  ASSERT_EQ(copy->DeletedCount(), 1);
  EXPECT_EQ(copy->GetDeleted(0)->Status(), usDeleted);
  EXPECT_EQ(copy->GetDeleted(0)->Records(), nullptr) << "a deleted record belongs to no list";
  EXPECT_EQ(f.log, (EventLog{"L:Clear", "L:Open"})) << "the records' changes are not told";
}

TEST(Records, CopyMergesByKey) {
  Fixture f;
  f.Abc();
  RefPtr<TTestRecords> target = f.NewList();
  // These records are unmodified after loading, so a change made by the merge shows in their
  // status. Rows from AddRow would be new already.
  target->Load(ThreeRows().get());  // a, b, c as loaded
  AddRow(*target, "z", "Zeta", 26);
  RefPtr<TTestRecords> source = f.NewList();
  AddRow(*source, "b", "Beta!", 2);
  AddRow(*source, "q", "Quebec", 17);
  // The source's b differs from the target's in name and code, so the id alone pairs them. It is
  // changed in place at index 1 and becomes modified, with "row1" as the old name. No target
  // record has the id q, so q is added at the end as new, and z stays where it was.
  target->Copy(source.get());
  EXPECT_EQ(Ids(*target), "a,b,c,z,q");
  TRecord* b = target->Get(1);
  EXPECT_EQ(b->GetValueByName("NAME"), Variant("Beta!"));
  EXPECT_EQ(b->Status(), usModified);
  EXPECT_TRUE(b->GetValueIsChangedByName("NAME"));
  EXPECT_EQ(b->GetOldValueByName("NAME"), Variant("row1"));
  EXPECT_EQ(target->Get(4)->Status(), usNew);
}

TEST(Records, DestroyingTheListDetachesItsRecords) {
  // The shared fixture does not fit here: the list has to end inside the test while the log and
  // the fields live on.
  EventLog log;
  ListFields fields;  // outlives the record
  RefPtr<TRecord> kept;
  {
    RefPtr<TTestRecords> list = New<TTestRecords>(nullptr, &fields.list);
    // Declared after the list, this reference is released before the list ends. The last event
    // still has to reach the log, so the test depends on the subscription keeping the recorder
    // alive.
    RefPtr<TEventRecorder> recorder = New<TEventRecorder>("L", &log);
    list->Subscribe(recorder.get(), false);
    kept = AddRow(*list, "a", "", 1);
  }
  // Just the last entry is compared, since adding the row has put its own entries before it.
  EXPECT_EQ(log.back(), "L:RecordsDestroy");
  EXPECT_EQ(kept->Records(), nullptr);
  EXPECT_EQ(kept->GetRecordIndex(), -1);
}
