// A package carried from one system to another: exported in install mode from the test
// server's sample system (classes with their records, applications with their files), it is
// valid JSON and, loaded in create mode on a second server that has none of it, brings the
// class definitions and scripts, the records and the applications with their files there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "client/application/app/applications.h"
#include "client/application/packages/package_fixture.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "testserver/document_store.h"
#include "testserver/json_values.h"
#include "support/temp_env.h"

namespace velmoran::test {
namespace {

namespace fs = std::filesystem;
using testserver::JsonText;
using testserver::StoredRow;
using velmoran::testing::ReadFileText;
using velmoran::testing::WriteFileText;

// A missing field gives the same empty text as an empty one, so callers can test for both with
// empty().
std::string FieldOf(const StoredRow& row, const std::string& name) {
  for (const auto& [field, json] : row)
    if (field == name) return JsonText(json);
  return {};
}

// The result points into the vector that was passed in, so the caller must keep that vector alive
// and unchanged while using the row. Null means that no row has this name.
const StoredRow* RowNamed(const std::vector<StoredRow>& rows, const std::string& name) {
  for (const StoredRow& row : rows)
    if (FieldOf(row, "NAME") == name) return &row;
  return nullptr;
}

class PackageTransfer : public PackageTest {
protected:
  // The second system: the bundled classes and the sample's users only.
  void StartSecondServer() {
    // Only the grantee records are copied from the sample, and the files folder stays empty.
    // Whatever classes and applications of the sample turn up later must therefore have come from
    // the package.
    const std::string sample = testserver::SampleFolder();
    const std::string folder = Folder("second-system");
    fs::create_directories(folder + "/records");
    fs::create_directories(folder + "/files");
    fs::copy_file(sample + "/records/SYS$GRANTEE.json", folder + "/records/SYS$GRANTEE.json");
    second = StoringServer();
    testserver::LoadSample(*second, {kPackagePassword, false, true}, folder);
  }

  // This is null until StartSecondServer runs. As a member of the fixture it outlives the test
  // body's locals, so the session opened on it ends before the server does.
  std::unique_ptr<testserver::TestServer> second;
};

TEST_F(PackageTransfer, AnExportedPackageImportsIntoASecondSystem) {
  // --- Export from the sample system.
  RefPtr<TPackage> exported = NewSamplePackage();
  exported->SetMode(kPackageModeInstall);
  exported->SetName("demo-pack");
  // The quotes have to be escaped in package.json. The JSON check below and the comparison after
  // the import cover both directions.
  exported->SetDescription("Customers \"and\" orders");
  exported->SetVersion("1.0.0");
  TDataClasses* classes = Caches().RecordGateway().GetDataClasses();
  // The sample's classes have no script nor layout of their own: the customers get both.
  classes->GetByName("Customer")->SetScript("export const kind = \"customer\";\n");
  classes->GetByName("Customer")->SetAttributesLayoutCode("({ rows: [\"NAME\"] })");
  RefPtr<TDataRecords> customers(New<TDataRecords>(&Caches().RecordGateway(), classes->GetByName("Customer"), false));
  customers->Open();
  ASSERT_EQ(customers->Count(), 2);
  RefPtr<IPackageClass> customer = exported->AddClass();
  customer->SetDataClass(classes->GetByName("Customer"));
  customer->SetData(customers.get());
  // Order is exported without SetData, so its definition must arrive on the second system but no
  // records.
  exported->AddClass()->SetDataClass(classes->GetByName("Order"));
  RefPtr<TApplications> apps(New<TApplications>(&Caches(), nullptr, false));
  apps->Open();
  for (const char* name : {"Demo.Hello", "Demo.Nested"}) exported->AddApp()->SetApp(apps->GetByName(name));
  const std::string folder = Folder("demo-pack");
  exported->Save(folder);

  std::string json = ReadFileText(folder + "/package.json");
  ASSERT_EQ(json.rfind("\xEF\xBB\xBF", 0), 0u);
  // Python's JSON reader refuses text that starts with a byte order mark, so its 3 bytes are cut
  // off. The copy is written beside the package folder, which leaves the package itself as it was
  // saved.
  WriteFileText(folder + "/../package-plain.json", json.substr(3));
  // The exit status is 0 only when python3 can be run and accepts the file as JSON. The quotes
  // keep a path with spaces in one piece.
  EXPECT_EQ(std::system(("python3 -m json.tool '" + folder + "/../package-plain.json' > /dev/null 2>&1").c_str()), 0)
      << json;
  EXPECT_EQ(ReadFileText(folder + "/classes.json"), "[Customer,Order]");
  EXPECT_EQ(ReadFileText(folder + "/apps.json"), "[Demo.Hello,Demo.Nested]");

  // --- Import into the second system.
  StartSecondServer();
  // The class must be absent before the import, otherwise finding it afterwards would prove
  // nothing. The temporary vector is enough here, as the pointer is only tested for null.
  ASSERT_FALSE(RowNamed(second->StoredRecords("SYS$CLASS"), "Customer"));
  TSessionPtr target = SampleSession(*second);
  RefPtr<IPackage> imported = NewPackage(CachesAndSettingsOf(*target));
  imported->Load(folder, kPackageModeCreate);
  EXPECT_EQ(imported->GetName(), "demo-pack");
  EXPECT_EQ(imported->GetDescription(), "Customers \"and\" orders");
  EXPECT_EQ(imported->GetVersion(), "1.0.0");
  ASSERT_EQ(imported->ClassCount(), 2);
  ASSERT_EQ(imported->AppCount(), 2);
  for (int32_t i = 0; i < imported->ClassCount(); ++i) {
    auto* dataClass = dynamic_cast<TDataClass*>(imported->Class(i)->GetDataClass().get());
    ASSERT_NE(dataClass, nullptr);
    // Loading alone does not finish the import: the class is stored explicitly, and so is each
    // application in the loop below.
    dataClass->Save();
  }
  for (int32_t i = 0; i < imported->AppCount(); ++i) {
    auto* app = dynamic_cast<TApplication*>(imported->App(i)->GetApp().get());
    ASSERT_NE(app, nullptr);
    app->Save();
  }

  // --- What the second system holds now.
  const std::vector<StoredRow> classRows = second->StoredRecords("SYS$CLASS");
  for (const char* name : {"Customer", "Order"}) {
    const StoredRow* row = RowNamed(classRows, name);
    ASSERT_NE(row, nullptr) << name;
    const auto texts = second->StoredClassTexts(FieldOf(*row, "ID"));
    ASSERT_TRUE(texts.has_value()) << name;
    // The expected texts come from the first session's class objects, including the script and
    // layout set on Customer above.
    TDataClass* source = classes->GetByName(name);
    EXPECT_EQ(texts->script, source->GetScript()) << name;
    EXPECT_EQ(texts->layout, source->GetAttributesLayoutCode()) << name;
    EXPECT_NE(texts->definition.find("NAME"), std::string::npos) << name;
  }
  // The script file begins with the mark, while the script stored on the second system equals the
  // source without it, so the import must have taken the mark off.
  EXPECT_EQ(ReadFileText(folder + "/classes/Customer/script.js"), std::string("\xEF\xBB\xBF") + "export const kind = \"customer\";\n");
  EXPECT_FALSE(fs::exists(folder + "/classes/Order/script.js"));
  // Keying by ID makes the comparison independent of the server's row order and shows that C1 and
  // C2 kept their IDs.
  std::map<std::string, std::string> customerNames;
  for (const StoredRow& row : second->StoredRecords("Customer")) customerNames[FieldOf(row, "ID")] = FieldOf(row, "NAME");
  EXPECT_EQ(customerNames, (std::map<std::string, std::string>{{"C1", "Ada Lovelace"}, {"C2", "Blaise Pascal"}}));
  EXPECT_TRUE(second->StoredRecords("Order").empty());

  const std::vector<StoredRow> appRows = second->StoredRecords("SYS$APP");
  const std::vector<StoredRow> fileRows = second->StoredRecords(testserver::kFileClass);
  for (const char* name : {"Demo.Hello", "Demo.Nested"}) {
    const StoredRow* row = RowNamed(appRows, name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(FieldOf(*row, "ID"), apps->GetByName(name)->ID());
    EXPECT_EQ(FieldOf(*row, "LABEL"), apps->GetByName(name)->GetLabel());
    // Every file of the sample's folder, with its bytes, under the application's version.
    const std::string version = FieldOf(*row, "VER");
    // An empty version would match the file rows that have no VER, since FieldOf returns empty
    // text for a missing field.
    ASSERT_FALSE(version.empty()) << name;
    std::map<std::string, std::string> stored;
    for (const StoredRow& file : fileRows) {
      // Files belong to an application through the shared version. Rows without an ARCHID have no
      // content to fetch and are skipped.
      if (FieldOf(file, "VER") != version || FieldOf(file, "ARCHID").empty()) continue;
      const auto content = second->StoredDocumentFile(FieldOf(file, "ARCHID"));
      ASSERT_TRUE(content.has_value());
      stored[FieldOf(file, "NAME")] = content->bytes;
    }
    std::map<std::string, std::string> expected;
    const fs::path sampleFiles = fs::path(testserver::SampleFolder()) / "files" / name;
    // Folders are passed over, and a file's key is its path below the application's folder, such
    // as lib/util.mjs, which is the form the stored NAME has.
    for (const auto& entry : fs::recursive_directory_iterator(sampleFiles))
      if (entry.is_regular_file())
        expected[fs::relative(entry.path(), sampleFiles).string()] = ReadFileText(entry.path().string());
    // Comparing whole maps catches a missing file, an extra one and changed bytes alike.
    EXPECT_EQ(stored, expected) << name;
  }
}

}  // namespace
}  // namespace velmoran::test
