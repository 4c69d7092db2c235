// What a refused save or delete leaves behind: the record keeps what the save set before
// the request, keeps its status, changed flags and old values, rolls back a transaction
// it started itself, and the next save sends the same kind of request again.
#include <gtest/gtest.h>

#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "data_records_fixture.h"

namespace velmoran::test {
namespace {

using Log = std::vector<std::string>;

// rfind with start position 0 can match only at the start, so this compares the head alone. The
// tests use it where a request's tail is not pinned down.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(DataRecordFailure, RefusedAddKeepsTheRecordNewAndTheNextSaveAddsAgain) {
  DataRecordsFixture fx(Flags({dcfRecordIntegrity, dcfLogChanges}));
  RefPtr<TDataRecord> r = fx.Added("n1");
  r->SetValueByName("NAME", Variant("alpha"));
  // One refusal answers one request: the second Save below goes through without anything being
  // reset.
  fx.session.Refuse("/record/add", "duplicate key");
  EXPECT_THROW(r->Save(), EServerError);
  EXPECT_EQ(r->Status(), usNew);
  EXPECT_TRUE(r->IsEditing());
  EXPECT_GT(r->GetCreationDate(), 40000.0);
  // The hash still fits the record as it stands after the refusal, so no hashed value was changed
  // or taken back once it was set.
  EXPECT_EQ(r->GetHash(), r->CalcRecordHash());
  EXPECT_EQ(r->GetHash().size(), 64u);
  // Kept as a copy, because the save that succeeds must leave another ID on the record (compared
  // at the end).
  const std::string logID = r->LogChangeID();
  EXPECT_EQ(logID.size(), 32u);
  EXPECT_TRUE(r->GetValueIsChangedByName("NAME"));

  r->Save();
  // The refused request is logged too, so entry 0 is the failed add and entry 1 the retry.
  ASSERT_EQ(fx.session.Log().size(), 2u);
  EXPECT_TRUE(StartsWith(fx.session.Log()[1], "/record/add tid=0 CLS=NOTE ID=n1 "));
  EXPECT_EQ(r->Status(), usUnmodified);
  EXPECT_NE(r->LogChangeID(), logID);
}

TEST(DataRecordFailure, RefusedEditKeepsChangesAndTheNextSaveEditsAgain) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Stored("n1");
  r->Edit();
  r->SetValueByName("NAME", Variant("second"));
  fx.session.Refuse("/record/edit", "locked");
  EXPECT_THROW(r->Save(), EServerError);
  EXPECT_EQ(r->Status(), usModified);
  EXPECT_TRUE(r->GetValueIsChangedByName("NAME"));
  // Had the refused save accepted the new value as the stored one, the old value would now read
  // "second".
  EXPECT_EQ(V2Str(r->GetOldValueByName("NAME")), "first");
  r->Save();
  ASSERT_EQ(fx.session.Log().size(), 2u);
  // The whole texts are compared: the retry sends the same changes as the refused edit, none lost
  // and none added.
  EXPECT_EQ(fx.session.Log()[0], fx.session.Log()[1]);
  EXPECT_NE(fx.session.Log()[1].find("NAME='second'"), std::string::npos);
}

TEST(DataRecordFailure, RefusedAddRollsBackTheOwnTransaction) {
  MasterFixture fx;
  RefPtr<TDataRecord> master = fx.Added("m1");
  // With a line attached, the save spans two records, so the master starts a transaction of its
  // own around them.
  fx.Attach(*master);
  fx.session.Refuse("/record/add", "duplicate key");
  EXPECT_THROW(master->Save(), EServerError);
  // The middle entry is compared with itself, so this checks the number of entries and both ends;
  // the next line checks the head of the add.
  EXPECT_EQ(fx.session.Log(), Log({"/transaction/start tid=1", fx.session.Log()[1], "/transaction/rollback tid=1"}));
  EXPECT_TRUE(StartsWith(fx.session.Log()[1], "/record/add tid=1 CLS=NOTE ID=m1 "));
  EXPECT_EQ(master->Status(), usNew);
  EXPECT_FALSE(master->InTransaction());
  // The master's add failed first, so the line was never sent and is still to be added.
  EXPECT_EQ(fx.line->Status(), usNew);

  // Clearing the log does not reset the transaction numbers: the retry starts a new transaction,
  // tid=2.
  fx.session.ClearLog();
  master->Save();
  const Log& log = fx.session.Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "/transaction/start tid=2");
  EXPECT_TRUE(StartsWith(log[1], "/record/add tid=2 CLS=NOTE ID=m1 "));
  EXPECT_TRUE(StartsWith(log[2], "/record/add tid=2 CLS=LINE ID=l1 "));
  EXPECT_EQ(log[3], "/transaction/commit tid=2");
}

TEST(DataRecordFailure, RefusedDetailRollsBackAndTheNextSaveSendsTheMasterAgain) {
  // The master's own request succeeded inside the transaction that is then rolled back:
  // the master takes back its status and changed flags, so the retry sends it again.
  struct Case {
    const char* name;
    bool stored;
    std::string request;
    TRecordStatus status;
  };
  // The status column is what the master must return to after the rollback; it also decides the
  // kind of request that the retry sends.
  const Case cases[] = {{"new master", false, "/record/add", usNew},
                        {"edited master", true, "/record/edit", usModified}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MasterFixture fx;
    RefPtr<TDataRecord> master = c.stored ? fx.Stored("m1") : fx.Added("m1");
    // Only the stored master needs Edit before a value is set; the added one is already open for
    // editing.
    if (c.stored) master->Edit();
    master->SetValueByName("NAME", Variant("changed"));
    fx.Attach(*master);
    // The third argument limits the refusal to the class LINE. Without it, the new master's own
    // "/record/add" would be refused first and no detail would be reached.
    fx.session.Refuse("/record/add", "line refused", "LINE");
    EXPECT_THROW(master->Save(), EServerError);
    const Log first = fx.session.Log();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], "/transaction/start tid=1");
    EXPECT_TRUE(StartsWith(first[1], c.request + " tid=1 CLS=NOTE ID=m1 ")) << first[1];
    EXPECT_TRUE(StartsWith(first[2], "/record/add tid=1 CLS=LINE ID=l1 ")) << first[2];
    EXPECT_EQ(first[3], "/transaction/rollback tid=1");
    EXPECT_EQ(master->Status(), c.status);
    EXPECT_TRUE(master->GetValueIsChangedByName("NAME"));
    EXPECT_FALSE(master->InTransaction());

    fx.session.ClearLog();
    master->Save();
    const Log& second = fx.session.Log();
    ASSERT_EQ(second.size(), 4u);
    EXPECT_TRUE(StartsWith(second[1], c.request + " tid=2 CLS=NOTE ID=m1 ")) << second[1];
    // The changed flag restored by the rollback is what brings NAME into the second edit.
    EXPECT_NE(second[1].find("NAME='changed'"), std::string::npos) << second[1];
    EXPECT_TRUE(StartsWith(second[2], "/record/add tid=2 CLS=LINE ID=l1 ")) << second[2];
    EXPECT_EQ(second[3], "/transaction/commit tid=2");
    EXPECT_EQ(master->Status(), usUnmodified);
  }
}

TEST(DataRecordFailure, BorrowedTransactionIsNeitherCommittedNorRolledBack) {
  MasterFixture fx;
  RefPtr<ITransaction> borrowed = fx.session.op()->AcquireTransaction();
  borrowed->Start();
  // The list hands this started transaction to the save, which joins it instead of starting its
  // own. It must be set before Save.
  fx.list->Transaction = borrowed;
  RefPtr<TDataRecord> master = fx.Added("m1");
  fx.Attach(*master);
  fx.session.Refuse("/record/add", "duplicate key");
  EXPECT_THROW(master->Save(), EServerError);
  EXPECT_EQ(fx.session.Log().size(), 2u);  // the start and the add
  // Still open after the failure: whoever started the transaction decides how it ends.
  EXPECT_TRUE(borrowed->InTransaction());
}

TEST(DataRecordFailure, MissingRightRaisesBeforeAnySystemValueOrRequest) {
  struct Case {
    const char* name;
    const char* right;
    bool stored;
    bool remove;
  };
  // Each row denies the one right its action needs: "c" for the add, "w" for the edit, "d" for the
  // delete.
  const Case cases[] = {{"add", "c", false, false}, {"edit", "w", true, false}, {"delete", "d", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataRecordsFixture fx(0);
    RefPtr<TDataRecord> r = c.stored ? fx.Stored("n1") : fx.Added("n1");
    fx.list->DenyRights = TRights(c.right);
    // Read before the attempt, so that an equal date afterwards shows the right was checked before
    // the save touched the system values.
    const TDateTime modified = r->GetModificationDate();
    if (c.remove)
      EXPECT_THROW(r->Delete(), EAccessDenied);
    else
      EXPECT_THROW(r->Save(), EAccessDenied);
    EXPECT_EQ(fx.session.Log(), Log());
    EXPECT_EQ(r->GetModificationDate(), modified);
    EXPECT_NE(r->Status(), usDeleted);
  }
}

TEST(DataRecordFailure, RefusedDeleteKeepsTheRecordInItsList) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Stored("n1");
  fx.session.Refuse("/record/delete", "in use");
  EXPECT_THROW(r->Delete(), EServerError);
  // The failed delete puts the record back to its earlier status, not to modified, so it has
  // nothing to save and can be deleted again.
  EXPECT_EQ(r->Status(), usUnmodified);
  EXPECT_EQ(fx.list->Count(), 1);
  r->Delete();
  EXPECT_EQ(fx.list->Count(), 0);
  // Both deletes reached the session: the refused one and the one that emptied the list.
  EXPECT_EQ(fx.session.Log().size(), 2u);
}

TEST(DataRecordFailure, FinalizedRecordRefusesEditAndDelete) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Stored("n1");
  // This is the data field STATUS, not the record status that Status() returns; it is written
  // directly, without going through Edit.
  r->InternalSetValueByIndex(r->IndexOfField("STATUS"), Variant(int32_t{8}), false);
  EXPECT_EQ(ThrownMessage([&] { r->Edit(); }), FinalizedDataText);
  // Delete is refused with the same text as Edit, and before a request is sent, as the empty log
  // shows.
  EXPECT_EQ(ThrownMessage([&] { r->Delete(); }), FinalizedDataText);
  EXPECT_EQ(fx.session.Log(), Log());
}

}  // namespace
}  // namespace velmoran::test
