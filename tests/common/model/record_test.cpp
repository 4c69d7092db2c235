/*
 * Follows single records through loading, changing, saving, cancelling, deleting and copying, and
 * checks status, old values and the order of events. The test record's hooks steer what a save or
 * delete may do and note what happened, and a small list class stands in for the owner of the
 * record. Recorders subscribed to the record ("R") and to the list ("L") append lines to one
 * shared log, so a comparison of the log also fixes the order between the two. Tests usually load
 * or prepare the record before subscribing, or clear the log, so that it holds only the step under
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/model/data.h"
#include "common/model/record.h"
#include "platform/confined_path.h"
#include "platform/exception.h"
#include "support/class_model_helpers.h"
#include "support/record_event_recorder.h"

using namespace velmoran;
using velmoran::test::AddDataField;
using velmoran::test::ThrownMessage;
using velmoran::testing::EventLog;
using velmoran::testing::TEventRecorder;

namespace {

// A record with the hooks the tests steer and watch.
class TTestRecord : public TRecord {
public:
  using TRecord::TRecord;
  // The new record shares the session and the field list but belongs to no list.
  RefPtr<TRecord> CreateRecord() override { return New<TTestRecord>(Session(), __Fields(), nullptr); }
  std::string ObjectType() const override { return "TEST"; }
  std::string KeyField() const override { return "ID"; }
  void BeforeSave(bool& allowSave) override { allowSave = AllowSave; }
  void AfterSave(TRecordStatus prevStatus) override { SavedFrom = prevStatus; }
  // allowDelete is left as it was passed in; the tests steer only whether the deleted record is
  // kept.
  void BeforeDelete(bool& allowDelete, bool& keepDeleted) override { keepDeleted = KeepDeleted; }
  // CALC := NAME + "!", set through the full setter.
  void CalcFields() override {
    // Counted before the condition, so calculations are seen even when CalcName is off.
    ++Calculations;
    if (CalcName) SetValueByName("CALC", Variant(V2Str(GetValueByName("NAME")) + "!"));
  }

  bool AllowSave = true;
  bool KeepDeleted = false;
  // Differs from the statuses that the save tests expect, so a match there shows that AfterSave
  // really ran.
  TRecordStatus SavedFrom = usNewDeleted;
  bool CalcName = false;
  int Calculations = 0;
};

// A list as the record sees it: it holds records, keeps the deleted ones and has an
// event lock and a dispatcher of its own.
class TFakeList : public TInterfacedObject, public virtual IEventDispatcherOwner, public IRecordList {
public:
  // Records leaving a freed list are detached first.
  ~TFakeList() override {
    // Tests may hold a record longer than its list, and its pointer to the list would then dangle.
    // The owner is compared first so that a record that has moved to another list keeps that one.
    for (auto& record : Active)
      if (record->Records() == this) record->_SetRecords(nullptr);
  }
  bool GetLockEvents() override { return fLock > 0; }
  // A counter and not a switch: two calls with true need two with false before events flow again,
  // and LockEvents_ and UnlockEvents move the same counter.
  void SetLockEvents(bool value) override { fLock += value ? 1 : -1; }
  void LockEvents_() override { ++fLock; }
  void UnlockEvents() override { --fLock; }
  TRecordEventDispatcher* ListEventDispatcher() override { return Dispatcher.get(); }
  bool ReadOnly() override { return false; }
  bool AutoEdit() override { return true; }
  bool AssignCopyingData() override { return false; }
  // Compares object identity, not the key, so two records with equal IDs stay distinct. The result
  // is -1 for a record that is not held.
  int32_t IndexOf(TRecord* record) override {
    for (size_t k = 0; k < Active.size(); ++k)
      if (Active[k].get() == record) return static_cast<int32_t>(k);
    return -1;
  }
  void Remove(TRecord* record) override {
    const int32_t index = IndexOf(record);
    // Removing a record that is no longer held does nothing, so a repeated call is harmless.
    if (index < 0) return;
    // Erasing drops the list's reference, which may be the last one, so this one keeps the object
    // alive until it has been detached.
    RefPtr<TRecord> held = Active[static_cast<size_t>(index)];
    Active.erase(Active.begin() + index);
    if (held->Records() == this) held->_SetRecords(nullptr);
  }
  // Takes a reference of its own, so a deleted record lives on after it has left Active.
  void AddDeleted(TRecord* record) override { Deleted.emplace_back(record); }
  std::string CacheDir() override { return Folder; }

  RefPtr<TTestRecord> Add(TClassFields* fields) {
    // Passing the list to the constructor only sets the owner; the record enters Active through
    // the next line.
    RefPtr<TTestRecord> record(New<TTestRecord>(nullptr, fields, this));
    Active.emplace_back(record.get());
    return record;
  }

  // Declared before the two vectors and therefore destroyed after them, so it still exists while
  // the records are released.
  std::unique_ptr<TRecordEventDispatcher> Dispatcher = std::make_unique<TRecordEventDispatcher>(this);
  std::vector<RefPtr<TRecord>> Active;
  std::vector<RefPtr<TRecord>> Deleted;
  std::string Folder;

private:
  int32_t fLock = 0;
};

// ID and NAME (text), CODE (integer, mandatory), CALC (calculated, mandatory), SUB (a
// mandatory field of level 1).
struct Fields {
  TClassFields list;
  // The order fixes the indexes used in the tests: ID 0, NAME 1, CODE 2, CALC 3 and SUB 4, which
  // makes 5 the first index out of range.
  Fields() {
    AddDataField(list, "ID");
    AddDataField(list, "NAME")->SetMust(true);
    AddDataField(list, "CODE", dtInteger)->SetMust(true);
    TClassField* calc = AddDataField(list, "CALC");
    // Calculated here and level 1 for SUB below: both are mandatory, yet a save must not report
    // them as missing.
    calc->SetKind(TDataClassField::Kind::Calculated);
    calc->SetMust(true);
    TClassField* sub = AddDataField(list, "SUB");
    sub->SetMust(true);
    sub->SetLevel(1);
  }
};

// One row (ID "R1", NAME "first", CODE 7) and an ACL column.
RefPtr<TData> OneRow() {
  RefPtr<TData> data(New<TData>());
  // "id" and "Acl" are spelt in another case than the record uses, so loading must match names
  // without regard to case. The last column fills the record's ACL, not a field.
  for (const char* name : {"id", "NAME", "CODE", "Acl"}) data->GetFields()->Add(name);
  data->SetRecordsCount(1);
  data->SetValue(0, 0, Variant("R1"));
  data->SetValue(0, 1, Variant("first"));
  data->SetValue(0, 2, Variant(7));
  data->SetValue(0, 3, Variant("u1:r"));
  return data;
}

// The order of the members matters: the recorder writes into the log and the record uses the field
// list, so both of those come first and are destroyed last.
struct RecordFixture {
  Fields fields;
  EventLog log;
  RefPtr<TEventRecorder> recorder{New<TEventRecorder>("R", &log)};
  RefPtr<TTestRecord> record{New<TTestRecord>(nullptr, &fields.list, nullptr)};

  // The record as loaded from the server, then watched.
  RecordFixture& Loaded() {
    // Loads before subscribing, so the events of the load stay out of the log and each test starts
    // with an empty one.
    record->Load(OneRow().get(), 0);
    record->Subscribe(recorder.get(), false);
    return *this;
  }
};

// A record in a list, the record watched by "R" and the list by "L".
struct ListFixture {
  EventLog log;  // outlives the records that write into it
  Fields fields;
  RefPtr<TFakeList> list{New<TFakeList>()};
  RefPtr<TEventRecorder> own{New<TEventRecorder>("R", &log)};
  RefPtr<TEventRecorder> ofList{New<TEventRecorder>("L", &log)};
  // The initializer calls Add on the list with the field list, so both must be declared above it.
  RefPtr<TTestRecord> record{list->Add(&fields.list)};

  // Kept apart from construction so that a test can load or edit the record unobserved first.
  void Watch() {
    record->Subscribe(own.get(), false);
    list->Dispatcher->Subscribe(ofList.get(), false);
  }
};

}  // namespace

TEST(Record, LoadTakesValuesByNameAndTheAcl) {
  RecordFixture f;
  // Set before the load, to show further down that loading does not reset it.
  f.record->SetValueIsChangedByIndex(0, true);
  f.record->Load(OneRow().get(), 0);
  EXPECT_EQ(f.record->Status(), usUnmodified);
  EXPECT_EQ(V2Str(f.record->GetValueByName("id")), "R1");
  EXPECT_EQ(V2Str(f.record->GetID()), "R1");
  EXPECT_TRUE(f.record->GetValueByName("CALC").IsEmpty());
  EXPECT_EQ(f.record->Acl(), "u1:r");
  EXPECT_TRUE(f.record->GetValueIsChangedByIndex(0)) << "changed flags are left as they were";

  // The data has one row, so 0 is the only valid index and 1 is the first one refused.
  EXPECT_EQ(ThrownMessage([&] { f.record->Load(OneRow().get(), 1); }),
            "TRecord.Load called with invalid IData record index");
  EXPECT_EQ(ThrownMessage([&] { f.record->Load(nullptr, 0); }), "TRecord.Load called with invalid IData");
}

TEST(Record, SettingAnEqualValueFiresNothing) {
  RecordFixture f;
  f.record->Subscribe(f.recorder.get(), false);
  EXPECT_FALSE(f.record->SetValueByName("NAME", Variant())) << "a new record holds Unassigned";
  EXPECT_TRUE(f.log.empty());
  f.Loaded();
  // The recorder was already subscribed when Loaded ran, so unlike in other tests the load left a
  // line in the log.
  f.log.clear();  // the load's calculation
  EXPECT_FALSE(f.record->SetValueByName("NAME", Variant("first")));
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.record->Status(), usUnmodified);
  EXPECT_FALSE(f.record->IsEditing());
}

TEST(Record, TheFirstChangeOfAnUnmodifiedRecordStartsAnEdit) {
  RecordFixture f;
  f.Loaded();
  EXPECT_TRUE(f.record->SetValueByName("NAME", Variant("second")));
  // The change is announced first, then the edit opens, and the calculation runs before
  // AfterChange, so a listener there finds calculated values up to date. StatusChanged gives the
  // old and the new status, here usUnmodified (0) to usModified (1); the change events give the
  // field's index and name.
  EXPECT_EQ(f.log, (EventLog{"R:BeforeChange(1,NAME)", "R:BeforeEdit", "R:AfterEdit", "R:StatusChanged(0,1)",
                             "R:CalcFields", "R:AfterChange(1,NAME)"}));
  EXPECT_EQ(V2Str(f.record->GetOldValueByName("NAME")), "first");
  EXPECT_TRUE(f.record->GetValueIsChangedByName("NAME"));

  // A second change of the field keeps the first old value and raises no edit or status.
  f.log.clear();
  f.record->SetValueByName("NAME", Variant("third"));
  EXPECT_EQ(f.log, (EventLog{"R:BeforeChange(1,NAME)", "R:CalcFields", "R:AfterChange(1,NAME)"}));
  EXPECT_EQ(V2Str(f.record->GetOldValueByName("NAME")), "first");
  // Two changes share one edit level; a second level would need a second save or cancel to close
  // it.
  EXPECT_EQ(f.record->EditLock(), 1);
}

TEST(Record, WithoutAutoEditAndEditNothingIsTracked) {
  RecordFixture f;
  f.Loaded();
  f.record->SetAutoEdit(false);
  // The change itself succeeds and returns true, but the status, the changed flag and the old
  // value stay as they were after loading.
  EXPECT_TRUE(f.record->SetValueByName("NAME", Variant("second")));
  EXPECT_EQ(f.record->Status(), usUnmodified);
  EXPECT_FALSE(f.record->GetValueIsChangedByName("NAME"));
  EXPECT_TRUE(f.record->GetOldValueByName("NAME").IsEmpty());
}

TEST(Record, AReadOnlyRecordRefusesChangesAndSaves) {
  RecordFixture f;
  f.Loaded();
  f.record->SetReadOnly(true);
  EXPECT_FALSE(f.record->SetValueByName("NAME", Variant("second")));
  // Save on a read-only record returns quietly, without an error or an event.
  f.record->Save();
  EXPECT_TRUE(f.log.empty());
}

TEST(Record, SavingAnUnchangedRecord) {
  RecordFixture f;
  f.Loaded();
  f.record->Save();
  // An unmodified record is first moved to usModified and after the save back to usUnmodified,
  // hence the pair (0,1) and (1,0).
  EXPECT_EQ(f.log, (EventLog{"R:StatusChanged(0,1)", "R:BeforeSave", "R:StatusChanged(1,0)", "R:AfterSave"}));
  // AfterSave receives the status from before that detour, so a listener can tell that nothing had
  // been changed.
  EXPECT_EQ(f.record->SavedFrom, usUnmodified);
  EXPECT_EQ(f.record->Status(), usUnmodified);
}

TEST(Record, SavingAChangedRecordResetsItsEdit) {
  RecordFixture f;
  f.Loaded();
  f.record->SetValueByName("CODE", Variant(8));
  f.log.clear();
  f.record->Save();
  // The record is already modified, so the step from 0 to 1 seen for an unchanged record does not
  // occur.
  EXPECT_EQ(f.log, (EventLog{"R:BeforeSave", "R:StatusChanged(1,0)", "R:AfterSave"}));
  EXPECT_EQ(f.record->SavedFrom, usModified);
  EXPECT_FALSE(f.record->IsEditing());
  EXPECT_FALSE(f.record->GetValueIsChangedByName("CODE"));
  // A save leaves Null as the old value, whereas a field that was never tracked holds Unassigned.
  EXPECT_TRUE(f.record->GetOldValueByName("CODE").IsNull());
}

TEST(Record, ARefusedSave) {
  const struct {
    const char* name;
    bool change;
    TRecordStatus after;
  } cases[] = {{"unchanged", false, usUnmodified}, {"changed", true, usModified}};
  for (const auto& c : cases) {
    RecordFixture f;
    f.Loaded();
    // The changed record stays modified with its edit open, so nothing is lost; the unchanged one
    // falls back to usUnmodified with no edit left behind.
    if (c.change) f.record->SetValueByName("CODE", Variant(8));
    f.record->AllowSave = false;
    f.record->Save();
    EXPECT_EQ(f.record->Status(), c.after) << c.name;
    EXPECT_EQ(f.record->IsEditing(), c.change) << c.name;
    // The hook is asked before listeners are told, so a refused save raises no BeforeSave event.
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "R:BeforeSave"), 0) << c.name;
  }
}

TEST(Record, TwoMissingMandatoryValuesGiveOneErrorWithBothLines) {
  RecordFixture f;  // a new record: nothing set
  try {
    f.record->Save();
    FAIL() << "the save must fail";
  } catch (const EClientError& e) {
    // The errors are gathered and raised once, one line for each field in field order, with a line
    // break after the last one too. ID is not mandatory, and CALC and SUB are passed over.
    EXPECT_EQ(e.Description(), "Field NAME is missing a value\r\nField CODE is missing a value\r\n");
    EXPECT_EQ(e.Method(), "CheckMustFields");
    EXPECT_EQ(e.ErrorCode(), "-1");
  }
  // The check fails before the status moves, so the record can be completed and saved again.
  EXPECT_EQ(f.record->Status(), usNew);
}

TEST(Record, UnknownFieldNamesRaiseInsteadOfReachingOutside) {
  RecordFixture f;
  f.Loaded();
  const std::string expected = "Field NOPE Does not exist in records.";
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"GetValueByName", [&] { f.record->GetValueByName("NOPE"); }},
      {"GetOldValueByName", [&] { f.record->GetOldValueByName("NOPE"); }},
      {"GetValueIsChangedByName", [&] { f.record->GetValueIsChangedByName("NOPE"); }},
      {"IsValueEmpty", [&] { f.record->IsValueEmpty("NOPE"); }},
      {"IsValueNull", [&] { f.record->IsValueNull("NOPE"); }},
      {"SetValueByName", [&] { f.record->SetValueByName("NOPE", Variant(1)); }},
  };
  for (const auto& c : cases) EXPECT_EQ(ThrownMessage(c.call), expected) << c.name;
  // The values just outside the valid range of 0 to 4, one on either side.
  for (int32_t index : {-1, 5}) {
    EXPECT_THROW(f.record->GetValueByIndex(index), EListError) << index;
    EXPECT_THROW(f.record->SetValueByIndex(index, Variant(1)), EListError) << index;
    EXPECT_THROW(f.record->SetValueIsChangedByIndex(index, true), EListError) << index;
  }
  // Unknown names and bad indexes are turned down before any change is announced.
  EXPECT_TRUE(f.log.empty());
}

TEST(Record, EmptyValues) {
  RecordFixture f;
  const struct {
    Variant value;
    // The type decides about zero: a date of 0 is empty, but the integer 0 is a value. A single
    // space is a value as well.
    bool empty;
  } cases[] = {{Variant(), true},      {Variant::Null(), true},          {Variant(""), true},
               {Variant::FromDate(0), true}, {Variant::FromDate(NoDate), true}, {Variant(0), false},
               {Variant(" "), false}};
  for (const auto& c : cases) {
    // Stored directly at index 1, which is NAME, so each variant is tested with the type it has.
    // The lookup by name and the one by index must agree.
    f.record->InternalSetValueByIndex(1, c.value, false);
    EXPECT_EQ(f.record->IsValueNull("NAME"), c.empty) << c.value.VarType();
    EXPECT_EQ(f.record->IsValueEmpty(1), c.empty) << c.value.VarType();
  }
}

TEST(Record, CancelOfAModifiedRecordRestoresItsValues) {
  RecordFixture f;
  f.Loaded();
  f.record->SetValueByName("NAME", Variant("second"));
  f.record->SetValueByName("CODE", Variant(8));
  f.log.clear();
  f.record->Cancel();
  // The status does go back to usUnmodified, but a listener learns of it only through the cancel
  // events.
  EXPECT_EQ(f.log, (EventLog{"R:BeforeCancel", "R:AfterCancel"})) << "no status event";
  EXPECT_EQ(f.record->Status(), usUnmodified);
  EXPECT_EQ(V2Str(f.record->GetValueByName("NAME")), "first");
  EXPECT_EQ(V2Int(f.record->GetValueByName("CODE")), 7);
  EXPECT_FALSE(f.record->GetValueIsChangedByName("NAME"));
  EXPECT_FALSE(f.record->IsEditing());
}

TEST(Record, CancelOfANewRecordTakesItOutOfItsList) {
  ListFixture f;
  // Opened before Watch, so the events of the edit do not appear in the expected log.
  f.record->Edit();
  f.Watch();
  f.record->Cancel();
  // Cancelling a record that was never stored goes on to delete it, so the delete events follow
  // the cancel events. In each pair the record's own listener is called before the list's.
  EXPECT_EQ(f.log, (EventLog{"R:BeforeCancel", "L:BeforeCancel", "R:AfterCancel", "L:AfterCancel", "R:BeforeDelete",
                           "L:BeforeDelete", "R:AfterDelete", "L:AfterDelete"}));
  // Differs from a plain Delete, which ends in usDeleted even for a new record, as the next test
  // shows.
  EXPECT_EQ(f.record->Status(), usNewDeleted);
  EXPECT_TRUE(f.list->Active.empty());
  EXPECT_EQ(f.record->Records(), nullptr);
}

TEST(Record, DeleteKeepsOnlyStoredRecords) {
  const struct {
    const char* name;
    bool loaded;
    bool keep;
    size_t kept;
  } cases[] = {{"loaded, kept", true, true, 1}, {"new, kept", false, true, 0}, {"loaded, not kept", true, false, 0}};
  // A new record is not kept even when the hook asks for it; only one that was loaded enters the
  // list of deleted records.
  for (const auto& c : cases) {
    Fields fields;
    RefPtr<TFakeList> list(New<TFakeList>());
    RefPtr<TTestRecord> record = list->Add(&fields.list);
    if (c.loaded) record->Load(OneRow().get(), 0);
    record->KeepDeleted = c.keep;
    record->Delete();
    EXPECT_EQ(record->Status(), usDeleted) << c.name;
    EXPECT_TRUE(list->Active.empty()) << c.name;
    EXPECT_EQ(list->Deleted.size(), c.kept) << c.name;
    record->Delete();  // a deleted record is left alone
    EXPECT_EQ(list->Deleted.size(), c.kept) << c.name;
  }
}

TEST(Record, TheListsLockSilencesRecordEventsButNotStatusChanges) {
  ListFixture f;
  f.record->Load(OneRow().get(), 0);
  f.Watch();

  // Called on the record, but the lock is the list's counter, so it silences the listeners of
  // both.
  f.record->LockEvents_();
  EXPECT_TRUE(f.record->GetLockEvents());
  f.record->SetValueByName("NAME", Variant("second"));
  f.record->UnlockEvents();
  // The change and edit events and the calculation event are suppressed. Only the change of status
  // gets through, to the record's listener and then to the list's.
  EXPECT_EQ(f.log, (EventLog{"R:StatusChanged(0,1)", "L:StatusChanged(0,1)"}));

  f.log.clear();
  f.record->SetValueByName("NAME", Variant("third"));
  // No status event this time, since the record is already modified.
  EXPECT_EQ(f.log, (EventLog{"R:BeforeChange(1,NAME)", "L:BeforeChange(1,NAME)", "R:CalcFields", "L:CalcFields",
                           "R:AfterChange(1,NAME)", "L:AfterChange(1,NAME)"}));
}

TEST(Record, CacheDirKeepsTheKeyInsideTheListsFolder) {
  Fields fields;
  RefPtr<TFakeList> list(New<TFakeList>());
  RefPtr<TTestRecord> record = list->Add(&fields.list);
  record->SetID(Variant("42"));
  EXPECT_EQ(record->CacheDir(), "") << "a list without a cache folder";
  list->Folder = "/cache/Class/";
  // The folder is the list's folder followed by the key field's name and its value:
  // "/cache/Class/" + "ID" + "42" + "/".
  EXPECT_EQ(record->CacheDir(), "/cache/Class/ID42/");
  // Joined to the folder, this key gives "/cache/Class/ID/../../etc", which resolves to
  // "/cache/etc". That lies outside the list's folder, so an exception is raised instead of
  // returning the path.
  record->InternalSetValueByIndex(0, Variant("/../../etc"), false);
  EXPECT_THROW(record->CacheDir(), EPathConfinement);

  // Detach returns the same object. Without a list there is no cache folder and no position, hence
  // the empty string and -1.
  RefPtr<TRecord> detached = record->Detach();
  EXPECT_EQ(detached.get(), record.get());
  EXPECT_EQ(record->CacheDir(), "");
  EXPECT_EQ(record->GetRecordIndex(), -1);
}

TEST(Record, AssignAndCopy) {
  RecordFixture f;
  f.Loaded();
  f.record->SetValueByName("NAME", Variant("second"));
  RefPtr<TTestRecord> copy(New<TTestRecord>(nullptr, &f.fields.list, nullptr));
  // Assign carries over the whole state: the status, the values, the old values and the changed
  // flags.
  copy->Assign(f.record.get());
  EXPECT_EQ(copy->Status(), usModified);
  EXPECT_EQ(V2Str(copy->GetValueByName("NAME")), "second");
  EXPECT_EQ(V2Str(copy->GetOldValueByName("NAME")), "first");
  EXPECT_TRUE(copy->GetValueIsChangedByName("NAME"));

  // Copy merges by name: only differing values count as changed.
  TClassFields other;
  // Matches NAME in spite of the case, while EXTRA has no counterpart in the target and is passed
  // over.
  AddDataField(other, "name");
  AddDataField(other, "EXTRA");
  RefPtr<TTestRecord> source(New<TTestRecord>(nullptr, &other, nullptr));
  source->InternalSetValueByIndex(0, Variant("fourth"), false);
  f.record->Copy(source.get());
  EXPECT_EQ(V2Str(f.record->GetValueByName("NAME")), "fourth");
  // Copy stores the value it replaces, so the old value is now "second" and no longer "first" as
  // loaded. ID is not in the source and keeps "R1".
  EXPECT_EQ(V2Str(f.record->GetOldValueByName("NAME")), "second");
  EXPECT_EQ(V2Str(f.record->GetValueByName("ID")), "R1");
  // Index -1 with an empty name announces a change of the record as a whole, not of one field.
  EXPECT_EQ(f.log.back(), "R:AfterChange(-1,)");
}

TEST(Record, ValuesSetWhileCalculatingDoNotCalculateAgain) {
  RecordFixture f;
  f.Loaded();
  f.record->CalcName = true;
  // Loading has already calculated once, so the counter starts afresh here.
  f.record->Calculations = 0;
  f.record->SetValueByName("NAME", Variant("second"));
  // CalcFields sets CALC through the ordinary setter, which would calculate again after a change.
  // The count of 1 shows that this is held back while a calculation is running.
  EXPECT_EQ(f.record->Calculations, 1);
  // The calculation sees the new NAME, so it runs after the value has been stored.
  EXPECT_EQ(V2Str(f.record->GetValueByName("CALC")), "second!");
  EXPECT_FALSE(f.record->CalculatingFields());
}

TEST(Record, EditsNestAndSaveOrCancelEndOneLevel) {
  RecordFixture f;
  f.Loaded();
  // Edit can be called again while an edit is open: each call raises its own pair of events and
  // adds one level, so the lock stands at 2 after the second.
  f.record->Edit();
  f.record->Edit();
  EXPECT_EQ(f.log, (EventLog{"R:BeforeEdit", "R:AfterEdit", "R:BeforeEdit", "R:AfterEdit"}));
  f.log.clear();
  f.record->Cancel();  // nothing changed: only one level ends
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.record->EditLock(), 1);
  f.record->Save();
  EXPECT_EQ(f.record->EditLock(), 0);
  // With no level left, a further cancel must not take the counter below 0; the levels went 2, 1,
  // 0 and stay at 0.
  f.record->Cancel();
  EXPECT_EQ(f.record->EditLock(), 0);
}
