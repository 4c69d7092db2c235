/*
 * Checks four things a data record does around its saves: starting and ending transactions,
 * hashing its values, choosing its cache folder, and taking over the state of another record. The
 * transaction tests read the recording session's log, where every start, even a refused one, has a
 * number of its own. Ownership runs through them: a record commits only a transaction it started
 * itself and still owns, never one set from outside or inherited from its list. The folder tests
 * work below a temporary cache root.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "client/records/record/generator_info.h"
#include "client/records/record/record_hash.h"
#include "common/services/environment.h"
#include "data_records_fixture.h"
#include "platform/confined_path.h"
#include "support/scoped_cache_root.h"
#include "support/temp_env.h"
#include "support/test_records.h"

namespace velmoran::test {
namespace {

using Log = std::vector<std::string>;

TEST(DataRecordTransaction, RefusedStartKeepsNoTransaction) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Stored("n1");
  // The refused request is still logged and uses up a number, which is why the second attempt runs
  // as tid=2.
  fx.session.Refuse("/transaction/start", "database is busy");
  EXPECT_THROW(r->StartTransaction(), EServerError);
  EXPECT_FALSE(r->InTransaction());
  EXPECT_FALSE(r->TransactionOwner());
  EXPECT_EQ(r->TransactionID(), 0);
  // The next attempt starts a transaction of its own, and the record ends it.
  RefPtr<ITransaction> t = r->StartTransaction();
  // StartTransaction returns the new transaction, and null when the record has started none, as
  // the tests below rely on.
  ASSERT_TRUE(t);
  EXPECT_TRUE(r->TransactionOwner());
  EXPECT_EQ(r->TransactionID(), t->ID());
  r->CommitTransaction();
  EXPECT_FALSE(r->InTransaction());
  EXPECT_EQ(fx.session.Log(), Log({"/transaction/start tid=1", "/transaction/start tid=2", "/transaction/commit tid=2"}));
}

TEST(DataRecordTransaction, RefusedStartOfASaveLeavesNoTransactionBehind) {
  // A master with changed master-dependent details starts its own transaction on save.
  MasterFixture fx;
  RefPtr<TDataRecord> master = fx.Stored("m1");
  fx.Attach(*master);
  fx.session.Refuse("/transaction/start", "refused");
  EXPECT_THROW(master->Save(), EServerError);
  EXPECT_FALSE(master->InTransaction());
  // The start is the only line: neither the detail's add nor a commit follows a refused start.
  EXPECT_EQ(fx.session.Log(), Log({"/transaction/start tid=1"}));
}

TEST(DataRecordTransaction, WhoseTransactionCounts) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Stored("n1");
  EXPECT_EQ(r->TransactionID(), 0);
  RefPtr<ITransaction> listTransaction = fx.session.op()->AcquireTransaction();
  listTransaction->Start();
  // The list's transaction takes precedence over one set on the record as long as it is in place.
  fx.list->Transaction = listTransaction;
  EXPECT_FALSE(r->StartTransaction());  // the list's is in force: nothing started
  RefPtr<ITransaction> other = fx.session.op()->AcquireTransaction();
  r->SetTransaction(other.get());  // ignored while one is in force
  EXPECT_EQ(r->GetTransaction(), listTransaction);
  r->CommitTransaction();  // not the record's own: nothing
  EXPECT_EQ(fx.session.Log(), Log({"/transaction/start tid=1"}));
  fx.list->Transaction = nullptr;
  r->SetTransaction(other.get());
  EXPECT_EQ(r->GetTransaction(), other);
  // Being given a transaction does not make the record its owner, so ending it remains the task of
  // whoever started it.
  EXPECT_FALSE(r->TransactionOwner());
}

TEST(DataRecordTransaction, MemoryClassStartsNothing) {
  DataRecordsFixture fx(Flags({dcfMemory}));
  RefPtr<TDataRecord> r = fx.Stored("n1");
  EXPECT_FALSE(r->StartTransaction());
  EXPECT_TRUE(fx.session.Log().empty());
}

TEST(DataRecordHash, RecordHashAndIntegrity) {
  DataRecordsFixture fx(Flags({dcfRecordIntegrity}));
  RefPtr<TDataRecord> r = fx.Stored("n1");
  const std::string hash = r->CalcRecordHash();
  // The second argument is the index of the field to leave out, here the hash field itself.
  EXPECT_EQ(hash, RecordValuesHash(*r, r->IndexOfField("RHASH")));
  EXPECT_EQ(hash.size(), 64u);
  r->SetHash(hash);
  // The comparison needs this status, because a record with unsaved changes passes without one.
  r->SetStatus(usUnmodified);
  EXPECT_EQ(r->CalcRecordHash(), hash);  // the hash field itself does not count
  EXPECT_TRUE(r->CheckIntegrity());
  // Changes a stored value from 7 to 8 and leaves the status alone, so the kept hash no longer
  // fits.
  r->InternalSetValueByIndex(r->IndexOfField("AMOUNT"), Variant(int32_t{8}), false);
  EXPECT_FALSE(r->CheckIntegrity());
  r->SetStatus(usModified);
  EXPECT_TRUE(r->CheckIntegrity());  // unsaved changes always pass
}

TEST(DataRecordHash, WithoutIntegrityEveryValueCountsAndAnyHashPasses) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Stored("n1");
  r->InternalSetValueByIndex(r->IndexOfField("RHASH"), Variant("STALE"), false);
  EXPECT_TRUE(r->CheckIntegrity());
  // The index -1 leaves out no field, so even the stale RHASH value goes into the hash.
  EXPECT_EQ(r->CalcRecordHash(), RecordValuesHash(*r, -1));
}

class CacheFolderTest : public ::testing::Test {
protected:
  std::string Root() const { return cacheRoot_.Root(); }

  testing::ScopedCacheRoot cacheRoot_;
  // Declared after cacheRoot_, since members are initialised in order of declaration and this one
  // refers into it.
  testing::TempDir& dir_ = cacheRoot_.dir;
};

// An empty caption gives way to the ID. Otherwise slash and backslash both divide folders and each
// ".." becomes "_", so "../../etc" ends up as _/_/etc below NOTE.
TEST_F(CacheFolderTest, CaptionOrIdBelowTheClassFolder) {
  struct Case {
    const char* caption;
    std::string expected;
  };
  const Case cases[] = {
      {"first", "NOTE/first/"},
      {"", "NOTE/n1/"},
      {"../../etc", "NOTE/_/_/etc/"},
      {"a\\b", "NOTE/a/b/"},
  };
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Stored("n1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // The same record gets a new caption each time, so CacheDir must follow the current value and
    // not keep its first answer.
    r->InternalSetValueByIndex(r->IndexOfField("NAME"), Variant(c.caption), false);
    const std::string folder = r->CacheDir();
    EXPECT_EQ(folder, Root() + c.expected);
    EXPECT_TRUE(IsPathInside(dir_.path(), folder));
    EXPECT_EQ(r->FilesCacheDir(), folder);
  }
}

TEST_F(CacheFolderTest, ClassFolderLinkedOutOfTheRootIsRefused) {
  testing::TempDir outside;
  // The folder name NOTE is harmless in itself; only following the link shows that it leads out of
  // the root.
  ASSERT_EQ(symlink(outside.path().c_str(), (dir_ / "NOTE").c_str()), 0);
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Stored("n1");
  EXPECT_THROW(r->CacheDir(), EPathConfinement);
}

TEST_F(CacheFolderTest, DetailFolderLiesInItsMastersFolder) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> master = fx.Stored("m1");
  class TLabelled : public TTestDataRecords {
  public:
    using TTestDataRecords::TTestDataRecords;
    // The colon becomes "_" and the slash divides folders. The ".." stays, because it is only the
    // end of the folder name "Lines_ .." and no step upwards.
    std::string MasterRelationLabel() override { return "Lines: ../x"; }
  };
  RefPtr<TLabelled> details = New<TLabelled>(&fx.session, fx.dataClass.get());
  details->Master = master.get();
  RefPtr<TDataRecord> line(static_cast<TDataRecord*>(details->Add().get()));
  line->InternalSetValueByIndex(line->IndexOfField("NAME"), Variant("l"), false);
  EXPECT_EQ(line->CacheDir(), Root() + "NOTE/first/Lines_ ../x/l/");
}

TEST(DataRecordCopy, AssignTakesValuesOptionsAndDrawnValues) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> source = fx.Stored("n1");
  source->GetOptions()->MaxRecordCount = 3;
  source->SetExclusivelyLocked(true);
  RefPtr<ITransaction> t = fx.session.op()->AcquireTransaction();
  source->SetTransaction(t.get());
  // Stands for a generator value already drawn; the copy must keep the 42 and not draw again.
  source->GetGeneratorInfos()->Add("AMOUNT", nullptr)->SetGeneratorValue(int32_t{42});
  RefPtr<TDataRecord> target = New<TDataRecord>(&fx.session, fx.dataClass.get(), nullptr);
  target->Assign(source.get());
  EXPECT_EQ(V2Str(target->GetValueByName("NAME")), "first");
  EXPECT_EQ(target->OptionsOrNull()->MaxRecordCount, 3);
  EXPECT_TRUE(target->IsExclusivelyLocked());
  EXPECT_EQ(target->GetTransaction(), t);
  EXPECT_FALSE(target->TransactionOwner());
  ASSERT_EQ(target->GetGeneratorInfos()->Count(), 1);
  TSystemGeneratorInfo* info = target->GetGeneratorInfos()->Get(0);
  // The info is bound to the target, so it does not point back to the source it was copied from.
  EXPECT_EQ(info->Record(), target.get());
  EXPECT_TRUE(TVarUtils::IsSame(info->GetValue(), int32_t{42}));

  // A record that started its own transaction and then takes another's ends neither.
  RefPtr<TDataRecord> starter = New<TDataRecord>(&fx.session, fx.dataClass.get(), nullptr);
  starter->StartTransaction();
  // Replaces the started transaction by the source's and gives up ownership with it. The commit
  // below therefore sends nothing, and the log holds only the start with tid=1.
  starter->Assign(source.get());
  EXPECT_FALSE(starter->TransactionOwner());
  starter->CommitTransaction();
  EXPECT_EQ(fx.session.Log(), Log({"/transaction/start tid=1"}));

  RefPtr<TDataRecord> bare = New<TDataRecord>(&fx.session, fx.dataClass.get(), nullptr);
  target->Assign(bare.get());  // a source without options or infos clears them here
  EXPECT_EQ(target->OptionsOrNull(), nullptr);
  EXPECT_EQ(target->GetGeneratorInfos()->Count(), 0);
}

TEST(DataRecordCopy, ForeignSourcesAreRefused) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> r = fx.Stored("n1");
  // Another class object with the name "note" instead of "NOTE", so a comparison that ignores case
  // would let it through.
  RefPtr<TDataClass> other = NotesClass(fx.session, 0, "note");  // differs only in case
  RefPtr<TDataRecord> foreign = New<TDataRecord>(&fx.session, other.get(), nullptr);
  EXPECT_THROW(r->Assign(foreign.get()), EAssertionFailed);
  TClassFields fields;
  AddDataField(fields, "ID");
  RefPtr<TListRecord> plain = New<TListRecord>(nullptr, &fields, nullptr);
  // Only part of each message is compared, the part that tells the two refusals apart.
  EXPECT_NE(ThrownMessage([&] { r->Assign(plain.get()); }).find(" cannot be assigned to TDataRecord"),
            std::string::npos);
  EXPECT_NE(ThrownMessage([&] { r->Copy(plain.get()); }).find("Cannot copy from "), std::string::npos);
}

}  // namespace
}  // namespace velmoran::test
