// Export and import of records as folders: "attributes.json" with the field values, the
// folder that an export may replace (empty, or an earlier export) and the ones it refuses,
// import into a new record with and without the system fields, a list folder named by
// record IDs (an ID that would leave the folder is refused), and a folder without
// "attributes.json" that imports nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/records/list/data_records.h"
#include "common/base/base_error.h"
#include "data_records_fixture.h"
#include "platform/confined_path.h"
#include "support/temp_env.h"

namespace velmoran::test {
namespace {

namespace fs = std::filesystem;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

struct ExportFixture : DataRecordsFixture {
  ExportFixture() : DataRecordsFixture(0) {}
  RefPtr<TDataRecord> NewRecord() { return New<TDataRecord>(&session, dataClass.get(), nullptr); }
};

// The stored record's fields land in "attributes.json" in field order; a new record takes
// them back, the system fields only when asked to.
TEST(DataRecordExport, AttributesRoundTrip) {
  ExportFixture f;
  TempDir dir;
  RefPtr<TDataRecord> stored = f.Stored("A1");
  stored->ExportData(dir / "rec", true, true);
  const std::string json = ReadFileText(dir / "rec/attributes.json");
  EXPECT_EQ(json.rfind("[", 0), 0u) << json;
  EXPECT_NE(json.find(R"("name":"NAME")"), std::string::npos) << json;
  EXPECT_LT(json.find(R"("name":"ID")"), json.find(R"("name":"NAME")")) << json;

  RefPtr<TDataRecord> plain = f.NewRecord();
  plain->InitDefaultValues();
  const Variant ownID = plain->GetValueByName("ID");
  plain->ImportData(dir / "rec", false, true);
  EXPECT_EQ(plain->GetValueByName("NAME").AsString(), "first");
  EXPECT_EQ(plain->GetValueByName("AMOUNT").AsInteger(), 7);
  EXPECT_TRUE(plain->GetValueByName("ID") == ownID);

  RefPtr<TDataRecord> exact = f.NewRecord();
  exact->ImportData(dir / "rec", true, true);
  EXPECT_EQ(exact->GetValueByName("ID").AsString(), "A1");
}

// What may stand at the export folder: nothing, an empty folder or an earlier export are
// replaced; a folder with other content, a file or a link are refused and left as they were.
TEST(DataRecordExport, TheFolderAnExportReplaces) {
  ExportFixture f;
  RefPtr<TDataRecord> stored = f.Stored("A1");
  const struct {
    const char* name;
    void (*make)(const std::string& path);
    bool replaced;
  } cases[] = {
      {"nothing", [](const std::string&) {}, true},
      {"empty folder", [](const std::string& p) { fs::create_directories(p); }, true},
      {"earlier export",
       [](const std::string& p) {
         fs::create_directories(p + "/OLD");
         WriteFileText(p + "/attributes.json", "[]");
         WriteFileText(p + "/OLD/keep.txt", "x");
       },
       true},
      {"other content",
       [](const std::string& p) {
         fs::create_directories(p);
         WriteFileText(p + "/thesis.txt", "precious");
       },
       false},
      {"a file", [](const std::string& p) { WriteFileText(p, "precious"); }, false},
      {"a link",
       [](const std::string& p) {
         fs::create_directories(p + ".target");
         fs::create_symlink(p + ".target", p);
       },
       false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir / "out";
    c.make(path);
    if (c.replaced) {
      EXPECT_NO_THROW(stored->ExportData(path, true, true)) << c.name;
      EXPECT_TRUE(fs::is_regular_file(path + "/attributes.json")) << c.name;
      EXPECT_FALSE(fs::exists(path + "/OLD")) << c.name;
    } else {
      EXPECT_THROW(stored->ExportData(path, true, true), EClientError) << c.name;
      EXPECT_FALSE(fs::exists(path + "/attributes.json")) << c.name;
    }
  }
}

// A folder without "attributes.json" imports nothing.
TEST(DataRecordExport, FolderWithoutAttributesImportsNothing) {
  ExportFixture f;
  TempDir dir;
  fs::create_directories(dir / "bare");
  RefPtr<TDataRecord> record = f.NewRecord();
  record->InitDefaultValues();
  record->ImportData(dir / "bare", true, true);
  EXPECT_FALSE(VarHasValue(record->GetValueByName("NAME")));
}

// A list writes one folder per record named by its ID; an ID that would leave the folder is
// refused and writes nothing outside it.
TEST(DataRecordExport, ListFoldersAreConfined) {
  ExportFixture f;
  TempDir dir;
  RefPtr<TDataRecords> list(New<TDataRecords>(&f.session, f.dataClass.get(), false));
  list->SetDisableSecurity(true);
  RefPtr<TDataRecord> a(static_cast<TDataRecord*>(list->Add().get()));
  a->InternalSetValueByIndex(a->IndexOfField("ID"), Variant("A1"), false);
  list->ExportData(dir / "list", true, true);
  EXPECT_TRUE(fs::is_regular_file(dir / "list/A1/attributes.json"));
  a->InternalSetValueByIndex(a->IndexOfField("ID"), Variant("../escaped"), false);
  EXPECT_THROW(list->ExportData(dir / "list2", true, true), EPathConfinement);
  EXPECT_FALSE(fs::exists(dir / "escaped"));
}

}  // namespace
}  // namespace velmoran::test
