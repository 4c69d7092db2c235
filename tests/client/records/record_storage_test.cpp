// The storage a record knows: the one its block of rows named when it was read (by a list
// or by the record's own Load), else its class's primary storage; detail lists read where
// their master was read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "client/records/record/record_storage.h"
#include "client/records/storages/data_class_storages.h"
#include "common/model/data.h"
#include "data_records_fixture.h"

namespace velmoran::test {
namespace {

// Attaches a storage of that name and type ("W" working, "A" archive) to the class; the
// class's storage lists start empty without a server.
RefPtr<IStorage> Attach(TDataClass& dataClass, const std::string& name, const TStorageType& type) {
  RefPtr<TDataClassStorages> all = New<TDataClassStorages>(dataClass.Session(), false, nullptr, type);
  auto* storage = static_cast<TDataClassStorage*>(all->Add().get());
  storage->SetName(name);
  RefPtr<TDataClassStorages> into = type == "A" ? dataClass.GetArchiveStorages() : dataClass.GetWorkingStorages();
  return into->Append(storage);
}

std::string NameOf(IStorage* storage) { return storage ? storage->GetName() : std::string("-"); }

RefPtr<IData> Rows(const std::vector<std::string>& ids, const std::string& source) {
  RefPtr<TData> data = New<TData>();
  data->GetFields()->Add("ID");
  data->GetFields()->Add("NAME");
  data->SetRecordsCount(static_cast<int32_t>(ids.size()));
  for (size_t r = 0; r < ids.size(); ++r) {
    data->SetValue(static_cast<int32_t>(r), 0, Variant(ids[r]));
    data->SetValue(static_cast<int32_t>(r), 1, Variant("name " + ids[r]));
  }
  data->SetSource(source);
  return data;
}

// The notes class with the working storages MAIN (primary) and SPARE and the archive
// storages ARCHIVE and OLD.
struct StorageFixture : DataRecordsFixture {
  StorageFixture() : DataRecordsFixture(0) {
    Attach(*dataClass, "MAIN", "W");
    Attach(*dataClass, "SPARE", "W");
    Attach(*dataClass, "ARCHIVE", "A");
    Attach(*dataClass, "OLD", "A");
  }
};

// A master-dependent relation of a detail list hanging on one record.
class TDetailRelation : public IMasterRecordRelation {
public:
  explicit TDetailRelation(TDataRecord* owner) : fOwner(owner) {}
  TDataRecord* OwnerRecord() override { return fOwner; }
  bool IsMasterDependent() override { return true; }
  bool IsLookup() override { return false; }
  std::string Label() override { return "Lines"; }
  RefPtr<ICondition> Rule() override { return nullptr; }
  bool RuleCalculated() override { return true; }
  void SetRuleCalculated(bool) override {}
  void CheckRule() override {}
  TDataRecord* DefaultValueRecord() override { return nullptr; }

private:
  TDataRecord* fOwner;
};

TEST(RecordStorage, TheSourceNameChoosesTheStorage) {
  // A name that names no storage of the class leaves the record without one; asked for
  // its storage, it then answers the class's primary storage, as a record not read does.
  struct Case {
    const char* source;
    const char* expected;
    const char* recordAnswers;
  };
  const Case cases[] = {
      {"", "MAIN", "MAIN"},  // no name: the primary storage
      {"main", "MAIN", "MAIN"},
      {"MAIN", "MAIN", "MAIN"},
      {"archive", "ARCHIVE", "ARCHIVE"},
      {"OLD", "OLD", "OLD"},
      {"SPARE", "-", "MAIN"},  // a working storage other than the primary is not looked for
      {"GONE", "-", "MAIN"},
  };
  StorageFixture fx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(NameOf(StorageOfSource(*fx.dataClass, c.source).get()), c.expected);
    // A record's own Load chooses the same way.
    RefPtr<TDataRecord> r = New<TDataRecord>(&fx.session, fx.dataClass.get(), nullptr);
    r->Load(Rows({"n1"}, c.source).get(), 0);
    EXPECT_EQ(NameOf(r->Storage()), c.recordAnswers);
    EXPECT_EQ(r->GetValueByName("NAME"), Variant("name n1"));
  }
}

TEST(RecordStorage, ARecordThatWasNotReadHasThePrimaryStorage) {
  StorageFixture fx;
  RefPtr<TDataRecord> added = fx.Added("n1");
  EXPECT_EQ(NameOf(added->GetStorage().get()), "MAIN");

  // A class without storages: none, and no storage for a source name either.
  DataRecordsFixture bare(0);
  EXPECT_EQ(bare.Added("n1")->GetStorage(), nullptr);
  RefPtr<TDataRecord> loaded = New<TDataRecord>(&bare.session, bare.dataClass.get(), nullptr);
  loaded->Load(Rows({"n2"}, "ARCHIVE").get(), 0);
  EXPECT_EQ(loaded->Storage(), nullptr);
}

TEST(RecordStorage, EachLoadedRecordTakesTheStorageOfItsBlock) {
  StorageFixture fx;
  RefPtr<TDataRecords> notes = New<TDataRecords>(&fx.session, fx.dataClass.get(), true);
  fx.session.ReadResults.push_back(
      {Rows({"w1", "w2"}, ""), Rows({"a1", "a2"}, "Archive"), Rows({"o1"}, "OLD"), Rows({"x1"}, "GONE")});
  notes->Open();
  std::vector<std::string> seen;
  for (TDataRecord* r : *notes) seen.push_back(r->ID() + "@" + NameOf(r->Storage()));
  // A block of a storage the class does not know leaves its records without one: asked,
  // they answer the primary storage.
  EXPECT_EQ(seen, (std::vector<std::string>{"w1@MAIN", "w2@MAIN", "a1@ARCHIVE", "a2@ARCHIVE", "o1@OLD", "x1@MAIN"}));
}

TEST(RecordStorage, DetailsAreReadFromTheMastersStorageNeverFromTheArchive) {
  StorageFixture fx;
  RefPtr<TDataRecords> notes = New<TDataRecords>(&fx.session, fx.dataClass.get(), true);
  fx.session.ReadResults.push_back({Rows({"a1"}, "ARCHIVE"), Rows({"w1"}, "")});
  notes->Open();
  fx.session.ClearLog();
  for (const char* id : {"a1", "w1"}) {
    SCOPED_TRACE(id);
    TDataRecord* master = notes->GetByID(Variant(id));
    ASSERT_NE(master, nullptr);
    TDetailRelation relation(master);
    RefPtr<TDataRecords> details = New<TDataRecords>(&fx.session, fx.dataClass.get(), true);
    details->SetMasterRecordRelation(&relation);
    details->Open();
    ASSERT_EQ(fx.session.Log().size(), 1u);
    const std::string line = fx.session.Log()[0];
    EXPECT_NE(line.find(std::string(" storage=") + (std::string(id) == "a1" ? "ARCHIVE" : "MAIN") + " "),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(" includeArchive=false "), std::string::npos) << line;
    fx.session.ClearLog();
  }
}

}  // namespace
}  // namespace velmoran::test

namespace velmoran::test {
namespace {

TEST(ClassStorages, ByNameWorkingFirstThenArchiveAndThroughTheInterface) {
  StorageFixture f;
  IDataClass& dataClass = *f.dataClass;
  EXPECT_EQ(NameOf(dataClass.GetPrimaryStorage().get()), "MAIN");
  EXPECT_EQ(dataClass.GetWorkingStorages()->Count(), 2);
  EXPECT_EQ(dataClass.GetArchiveStorages()->Count(), 2);
  EXPECT_EQ(NameOf(dataClass.GetStorageByName("SPARE").get()), "SPARE");
  EXPECT_EQ(NameOf(dataClass.GetStorageByName("OLD").get()), "OLD");
  EXPECT_EQ(dataClass.GetStorageByName("NONE"), nullptr);
  // The names found, in the order asked; unknown names are skipped; the class's own lists
  // keep their storages.
  RefPtr<IStorages> chosen = dataClass.GetStoragesByNames({"OLD", "NONE", "MAIN"});
  ASSERT_EQ(chosen->Count(), 2);
  EXPECT_EQ(NameOf(chosen->Get(0).get()), "OLD");
  EXPECT_EQ(NameOf(chosen->Get(1).get()), "MAIN");
  EXPECT_EQ(dataClass.GetStoragesByNames({})->Count(), 0);
  chosen = nullptr;
  EXPECT_EQ(NameOf(dataClass.GetStorageByName("OLD").get()), "OLD");
  EXPECT_EQ(dataClass.GetArchiveStorages()->Count(), 2);
}

}  // namespace
}  // namespace velmoran::test
