// Export and import of records as folders: "attributes.json" with the field values, the
// folder that an export may replace (empty, or an earlier export) and the ones it refuses,
// import into a new record with and without the system fields, a list folder named by
// record IDs (an ID that would leave the folder is refused), and a folder without
// "attributes.json" that imports nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "common/base/base_error.h"
#include "data_records_fixture.h"
#include "platform/confined_path.h"
#include "platform/utf_codec.h"
#include "support/temp_env.h"

namespace velmoran::test {
namespace {

namespace fs = std::filesystem;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

struct ExportFixture : DataRecordsFixture {
  ExportFixture() : DataRecordsFixture(0) {}
  RefPtr<TDataRecord> NewRecord() { return New<TDataRecord>(&session, AsDataClassInterface(dataClass.get()), nullptr); }
};

// The stored record's fields land in "attributes.json" in field order; a new record takes
// them back, the system fields only when asked to.
TEST(DataRecordExport, AttributesRoundTrip) {
  ExportFixture f;
  TempDir dir;
  RefPtr<TDataRecord> stored = f.Stored("A1");
  EXPECT_EQ((TDataRecordExportOptions{dreoExportFiles}.Bits()), 1u);
  EXPECT_EQ((TDataRecordExportOptions{dreoExportDetails}.Bits()), 2u);
  stored->ExportData(dir / "rec", {dreoExportFiles, dreoExportDetails});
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
      EXPECT_NO_THROW(stored->ExportData(path, {dreoExportFiles, dreoExportDetails})) << c.name;
      EXPECT_TRUE(fs::is_regular_file(path + "/attributes.json")) << c.name;
      EXPECT_FALSE(fs::exists(path + "/OLD")) << c.name;
    } else {
      EXPECT_THROW(stored->ExportData(path, {dreoExportFiles, dreoExportDetails}), EClientError) << c.name;
      EXPECT_FALSE(fs::exists(path + "/attributes.json")) << c.name;
    }
  }
}

// "attributes.json" as another program may have written it: a byte-order mark decides the
// encoding (UTF-8, UTF-16 LE or BE); without one the text is UTF-8.
TEST(DataRecordExport, ImportReadsTheEncodingThatTheByteOrderMarkNames) {
  ExportFixture f;
  TempDir dir;
  RefPtr<TDataRecord> stored = f.Stored("A1");
  stored->SetValueByName("NAME", Variant("Grüße"));
  stored->ExportData(dir / "rec", {});
  const std::string json = ReadFileText(dir / "rec/attributes.json");
  ASSERT_EQ(json.rfind("[", 0), 0u) << "written without a mark";
  const auto utf16 = [&](bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : Utf8ToUtf16(json)) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8 without a mark", json},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + json},
      {"UTF-16 LE with its mark", utf16(false)},
      {"UTF-16 BE with its mark", utf16(true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(dir / "rec/attributes.json", c.bytes);
    RefPtr<TDataRecord> imported = f.NewRecord();
    imported->ImportData(dir / "rec", true, false);
    EXPECT_EQ(imported->GetValueByName("NAME").AsString(), "Grüße");
    EXPECT_EQ(imported->GetValueByName("ID").AsString(), "A1");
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
  RefPtr<TDataRecords> list(New<TDataRecords>(&f.session, AsDataClassInterface(f.dataClass.get()), false));
  list->SetDisableSecurity(true);
  RefPtr<TDataRecord> a(static_cast<TDataRecord*>(list->Add().get()));
  a->InternalSetValueByIndex(a->IndexOfField("ID"), Variant("A1"), false);
  list->ExportData(dir / "list", {dreoExportFiles, dreoExportDetails});
  EXPECT_TRUE(fs::is_regular_file(dir / "list/A1/attributes.json"));
  a->InternalSetValueByIndex(a->IndexOfField("ID"), Variant("../escaped"), false);
  EXPECT_THROW(list->ExportData(dir / "list2", {dreoExportFiles, dreoExportDetails}), EPathConfinement);
  EXPECT_FALSE(fs::exists(dir / "escaped"));
}

// An empty value is left out of "attributes.json" (the attribute keeps its name) and
// imports back as no value.
TEST(DataRecordExport, EmptyValuesAreLeftOut) {
  ExportFixture f;
  TempDir dir;
  RefPtr<TDataRecord> stored = f.Stored("A1");
  stored->InternalSetValueByIndex(stored->IndexOfField("MEMO"), Variant(std::string()), false);
  stored->ExportData(dir / "rec", {});
  const std::string json = ReadFileText(dir / "rec/attributes.json");
  const size_t memo = json.find(R"("name":"MEMO")");
  ASSERT_NE(memo, std::string::npos) << json;
  EXPECT_EQ(json.substr(memo, json.find('}', memo) - memo), R"("name":"MEMO")") << json;
  EXPECT_NE(json.find(R"("name":"NAME")"), std::string::npos) << json;
  EXPECT_NE(json.find("first"), std::string::npos) << json;

  RefPtr<TDataRecord> back = f.NewRecord();
  back->SetValueByName("MEMO", Variant(std::string("before")));
  back->ImportData(dir / "rec", false, true);
  EXPECT_FALSE(VarHasValue(back->GetValueByName("MEMO")));
  EXPECT_EQ(back->GetValueByName("NAME").AsString(), "first");
}

// The progress callbacks get every exported record with its index and the count, and every
// imported record after its save; an answer false stops there.
TEST(DataRecordExport, ProgressCallbacksCanStop) {
  ExportFixture f;
  TempDir dir;
  RefPtr<TDataRecords> list(New<TDataRecords>(&f.session, AsDataClassInterface(f.dataClass.get()), false));
  list->SetDisableSecurity(true);
  for (const char* id : {"A1", "A2", "A3"}) {
    RefPtr<TDataRecord> r(static_cast<TDataRecord*>(list->Add().get()));
    r->InternalSetValueByIndex(r->IndexOfField("ID"), Variant(id), false);
  }
  std::vector<std::string> seen;
  list->ExportData(dir / "all", {}, [&](TDataRecords& records, TDataRecord& record, int32_t index, int32_t count) {
    EXPECT_EQ(&records, list.get());
    seen.push_back(record.ID() + "@" + std::to_string(index) + "/" + std::to_string(count));
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"A1@0/3", "A2@1/3", "A3@2/3"}));
  seen.clear();
  list->ExportData(dir / "some", {}, [&](TDataRecords&, TDataRecord& record, int32_t, int32_t) {
    seen.push_back(record.ID());
    return record.ID() != "A2";
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"A1", "A2"}));
  EXPECT_TRUE(fs::exists(dir / "some/A2/attributes.json"));
  EXPECT_FALSE(fs::exists(dir / "some/A3"));

  RefPtr<TDataRecords> target(New<TDataRecords>(&f.session, AsDataClassInterface(f.dataClass.get()), false));
  target->SetDisableSecurity(true);
  int32_t imported = 0;
  target->ImportData(dir / "all", false, true, [&](TDataRecords& records, TDataRecord& record) {
    EXPECT_EQ(&records, target.get());
    EXPECT_FALSE(record.IsNew()) << "saved before it is told";
    return ++imported < 2;
  });
  EXPECT_EQ(imported, 2);
  EXPECT_EQ(target->Count(), 2);
}

}  // namespace
}  // namespace velmoran::test
