// What a data record answers about its local changes (its own, its document files', its
// master-dependent details'), and its companions: the notes the session makes for it, and
// the relation that makes its list a detail list.
#include <gtest/gtest.h>

#include <string>

#include "client/records/classes/data_class.h"
#include "client/records/list/data_records.h"
#include "client/records/core/data_record.h"
#include "data_records_fixture.h"

namespace velmoran::test {
namespace {

// A session that makes a plain list for the notes of a record, and counts them.
class TNotesSession : public TFakeRecordSession {
public:
  RefPtr<TRecords> NewRemarks(TDataRecord*) override {
    ++Made;
    return RefPtr<TRecords>(New<TTestDataRecords>(this, Notes.get()));
  }
  RefPtr<TDataClass> Notes = NotesClass(*this, 0, "REMARKS");
  int Made = 0;
};

// A stored detail deleted from a master-dependent list is a change only the server still
// has to see: the master is changed and modified, but neither locally. A new detail is a
// local change.
TEST(DataRecordLocalChanges, DeletedDetailsAreNoLocalChange) {
  MasterFixture fx;
  RefPtr<TDataRecord> master = fx.Stored("m1");
  EXPECT_FALSE(master->IsChangedLocally());
  EXPECT_FALSE(master->IsModifiedLocally());
  fx.Attach(*master);
  EXPECT_TRUE(master->IsDetailsChangedLocally());
  EXPECT_TRUE(master->IsChangedLocally());
  EXPECT_FALSE(master->IsFilesChangedLocally()) << "not a document class";

  fx.line->SetStatus(usUnmodified);  // the line as stored
  fx.line->Delete();
  ASSERT_EQ(fx.details->DeletedCount(), 1);
  master->SetStatus(usUnmodified);  // the delete put the master in edit; its values are as stored
  EXPECT_TRUE(master->IsDetailsChanged());
  EXPECT_TRUE(master->IsDetailsModified());
  EXPECT_TRUE(master->IsChanged());
  EXPECT_TRUE(master->IsModified());
  EXPECT_FALSE(master->IsDetailsChangedLocally());
  EXPECT_FALSE(master->IsDetailsModifiedLocally());
  EXPECT_FALSE(master->IsChangedLocally());
  EXPECT_FALSE(master->IsModifiedLocally());

  master->SetValueByName("AMOUNT", Variant(int32_t{8}));
  EXPECT_TRUE(master->IsChangedLocally());
  EXPECT_TRUE(master->IsModifiedLocally());
}

// The notes are made on first use (not opened) and kept; a memory class has none.
TEST(DataRecordCompanions, NotesAreMadeOnceAndKept) {
  TNotesSession session;
  RefPtr<TDataClass> notes = NotesClass(session, 0);
  RefPtr<TDataRecord> record(New<TDataRecord>(&session, notes.get(), nullptr));
  EXPECT_FALSE(record->GetRemarksCreated());
  TRecords* remarks = record->GetRemarks();
  ASSERT_NE(remarks, nullptr);
  EXPECT_TRUE(record->GetRemarksCreated());
  EXPECT_FALSE(remarks->IsOpened());
  EXPECT_EQ(record->GetRemarks(), remarks);
  EXPECT_EQ(session.Made, 1);

  RefPtr<TDataClass> memory = NotesClass(session, Flags({dcfMemory}), "SCRATCH");
  RefPtr<TDataRecord> scratch(New<TDataRecord>(&session, memory.get(), nullptr));
  EXPECT_EQ(scratch->GetRemarks(), nullptr);
  EXPECT_FALSE(scratch->GetRemarksCreated());
  EXPECT_EQ(session.Made, 1);
}

// Assign takes the source's notes and its kept owner; a source without notes empties the
// notes of the record that has them.
TEST(DataRecordCompanions, AssignTakesTheNotesAndTheKeptGrantees) {
  TNotesSession session;
  RefPtr<TDataClass> notes = NotesClass(session, 0);
  SetClassAcl(*notes, "tester:Full");
  RefPtr<TDataRecord> source(New<TDataRecord>(&session, notes.get(), nullptr));
  FillStored(*source, "n1");
  source->SetStatus(usUnmodified);
  RefPtr<TFakeGrantee> owner = New<TFakeGrantee>("owner");
  owner->ID = std::string(32, 'a');
  source->SetOwner(owner.get());
  TRecords* sourceNotes = source->GetRemarks();
  ASSERT_NE(sourceNotes, nullptr);
  sourceNotes->Add();
  sourceNotes->SetOpened(true);

  RefPtr<TDataRecord> target(New<TDataRecord>(&session, notes.get(), nullptr));
  target->Assign(source.get());
  ASSERT_TRUE(target->GetRemarksCreated());
  EXPECT_NE(target->GetRemarks(), sourceNotes) << "a list of its own";
  EXPECT_EQ(target->GetRemarks()->Count(), 1);
  EXPECT_TRUE(target->GetRemarks()->IsOpened());
  EXPECT_EQ(target->GetOwner().get(), static_cast<IGrantee*>(owner.get())) << "kept, not looked for again";

  RefPtr<TDataRecord> bare(New<TDataRecord>(&session, notes.get(), nullptr));
  target->Assign(bare.get());
  ASSERT_TRUE(target->GetRemarksCreated());
  EXPECT_EQ(target->GetRemarks()->Count(), 0);
  EXPECT_FALSE(bare->GetRemarksCreated()) << "the source is left as it was";
}

// A record and its list give their class's attributes layout; a class without a script
// object in a context gives none.
TEST(DataRecordCompanions, TheLayoutIsTheClasssOrNone) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Stored("n1");
  EXPECT_TRUE(r->AttributesLayout().IsEmpty());
  RefPtr<TDataRecords> list(New<TDataRecords>(&fx.session, fx.dataClass.get()));
  EXPECT_TRUE(list->AttributesLayout().IsEmpty());
}

// The master relation of a record is its list's; a record without list, or of a list that
// is no detail list, has none.
TEST(DataRecordCompanions, MasterRelationOfTheList) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> alone(New<TDataRecord>(&fx.session, fx.dataClass.get(), nullptr));
  EXPECT_EQ(alone->GetMasterRecordRelation(), nullptr);
  RefPtr<TDataRecords> details(New<TDataRecords>(&fx.session, fx.dataClass.get()));
  RefPtr<TDataRecord> free(static_cast<TDataRecord*>(details->Add().get()));
  EXPECT_EQ(free->GetMasterRecordRelation(), nullptr);
  RefPtr<TDataRecordDetailRelation> relation(New<TDataRecordDetailRelation>("lines", true, nullptr));
  details->SetMasterRecordRelation(relation.get());
  EXPECT_EQ(free->GetMasterRecordRelation(), relation.get());
  details->SetMasterRecordRelation(nullptr);
}

}  // namespace
}  // namespace velmoran::test
