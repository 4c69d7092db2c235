// TPackage over the test server's sample system: the modes of loading, the names a package
// folder may hold, saving in install mode only, deleting entries with their folders, the
// staging folder's rename, and the applications read from a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/application/app/applications.h"
#include "client/application/packages/package_application.h"
#include "client/application/packages/package_fixture.h"
#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "common/base/base_error.h"
#include "platform/exception.h"
#include "support/temp_env.h"

namespace velmoran::test {
namespace {

namespace fs = std::filesystem;
using velmoran::testing::ReadFileText;
using velmoran::testing::WriteFileText;

// This is the UTF-8 byte order mark. ReadFileText hands it back with the text, so an expected
// package.json or script.js has to be written as kBom plus its content, while the saved
// classes.json is compared without it.
constexpr const char kBom[] = "\xEF\xBB\xBF";

// When the action throws nothing, the placeholder text comes back, so a comparison with an
// expected message fails visibly instead of passing. An exception that does not derive from
// std::exception goes through to the test framework.
std::string Message(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

class Packages : public PackageTest {
protected:
  // A package folder with package.json and the two lists (nullptr: no list file).
  std::string ListingFolder(const char* classes, const char* apps, const std::string& name = "demo-pack") {
    // A null list only skips the writing and removes nothing. Empty text is different from null:
    // it would still write a list file.
    const std::string folder = Folder("listing");
    // The name is pasted into the JSON without escaping, so a name with a quote or a backslash
    // would break the file. No version is written, which is why packages loaded from here keep
    // 0.0.1.
    WriteFileText(folder + "/package.json", R"({"name": ")" + name + R"(", "description": "d"})");
    if (classes) WriteFileText(folder + "/classes.json", classes);
    if (apps) WriteFileText(folder + "/apps.json", apps);
    return folder;
  }
  TDataClass* SessionClass(const std::string& name) { return Caches().RecordGateway().GetDataClasses()->GetByName(name); }
  // An install-mode package of the sample's Customer (with its records) and Demo.Nested,
  // saved to a folder of the test.
  std::string SavedSamplePackage() {
    RefPtr<TPackage> package = NewSamplePackage();
    package->SetMode(kPackageModeInstall);
    package->SetName("demo-pack");
    // The same list serves twice: Save writes its rows into the folder, and afterwards its rows
    // are deleted to empty the server. The deletion therefore has to stay behind the Save.
    RefPtr<TDataRecords> records(New<TDataRecords>(&Caches().RecordGateway(), SessionClass("Customer"), false));
    records->Open();
    RefPtr<IPackageClass> customer = package->AddClass();
    customer->SetDataClass(SessionClass("Customer"));
    customer->SetData(records.get());
    RefPtr<IPackageApp> app = package->AddApp();
    RefPtr<TApplications> apps(New<TApplications>(&Caches(), nullptr, false));
    apps->Open();
    app->SetApp(apps->GetByName("Demo.Nested"));
    const std::string folder = Folder("saved");
    package->Save(folder);
    // Loading the folder again creates its records anew: the server gives the old ones up.
    for (int32_t k = records->Count() - 1; k >= 0; --k) records->Delete(k);
    // The loop above counts down so that removing a row does not shift the ones still to come. The
    // changes are applied before the next check, because that one looks at the server's rows and
    // not at this list.
    records->ApplyChanges();
    EXPECT_TRUE(server->StoredRecords("Customer").empty());
    return folder;
  }
};

TEST_F(Packages, LoadingNeedsAModeAndAnUnknownModeListsEmptyEntries) {
  // The lists hold bare names between brackets, not JSON strings. These are names of the sample
  // system, so a null class or application below comes from the mode and not from an unknown name.
  const std::string folder = ListingFolder("[Customer,Order]", "[Demo.Hello]");
  RefPtr<TPackage> package = NewSamplePackage();
  EXPECT_EQ(package->GetMode(), kPackageModeNone);
  EXPECT_EQ(package->GetVersion(), "0.0.1");
  EXPECT_EQ(Message([&] { package->Load(folder, -1); }),
            "Cannot load package before setting the mode to Install or Create.");
  // The refused load must leave no trace: neither the mode nor the path of the folder may have
  // been taken over.
  EXPECT_EQ(package->GetMode(), kPackageModeNone);
  EXPECT_EQ(package->Path(), "");

  package->Load(folder, 2);
  EXPECT_EQ(package->GetMode(), 2);
  EXPECT_EQ(package->GetName(), "demo-pack");
  EXPECT_EQ(package->GetVersion(), "0.0.1");
  ASSERT_EQ(package->ClassCount(), 2);
  ASSERT_EQ(package->AppCount(), 1);
  // Mode 2 still makes one entry for each listed name, 2 classes and 1 application, but connects
  // none of them with an object.
  EXPECT_EQ(package->Class(0)->GetDataClass(), nullptr);
  EXPECT_EQ(package->App(0)->GetApp(), nullptr);
  // With two classes the valid indexes are 0 and 1, so 2 is the first one out of range and throws
  // instead of returning null.
  EXPECT_THROW(package->Class(2), Exception);

  // A failed load with no mode changes nothing.
  EXPECT_THROW(package->Load(folder, -1), Exception);
  // The -1 handed to Load is what counts: it is refused even though the package already has mode 2
  // from the load before, and the entries of that load survive.
  EXPECT_EQ(package->GetMode(), 2);
  EXPECT_EQ(package->ClassCount(), 2);
}

TEST_F(Packages, AFolderWithoutDescriptionOrNameReadsNoEntries) {
  RefPtr<TPackage> package = NewSamplePackage();
  const std::string bare = Folder("bare");
  // Customer is known to the system, so the count of 0 below can only come from the absent
  // package.json.
  WriteFileText(bare + "/classes.json", "[Customer]");
  package->Load(bare, kPackageModeInstall);
  EXPECT_EQ(package->GetName(), "");
  EXPECT_EQ(package->GetVersion(), "0.0.1");
  EXPECT_EQ(package->ClassCount(), 0);
  package->Load(ListingFolder("[Customer]", nullptr, ""), kPackageModeInstall);
  // Here package.json exists but its name is empty, which has the same effect: the class list
  // beside it is not turned into entries.
  EXPECT_EQ(package->ClassCount(), 0);
}

TEST_F(Packages, InstallModeTakesWhatTheSystemKnows) {
  RefPtr<TPackage> package = NewSamplePackage();
  package->Load(ListingFolder("[Customer]", "[Demo.Hello,Demo.Missing]"), kPackageModeInstall);
  ASSERT_EQ(package->ClassCount(), 1);
  // The entry must hold the session's own class object, not an equal copy. Both sides are brought
  // to IDataClass first, so that the same interface pointer is compared.
  EXPECT_EQ(package->Class(0)->GetDataClass().get(), static_cast<IDataClass*>(SessionClass("Customer")));
  EXPECT_EQ(package->Class(0)->GetData(), nullptr);  // the folder has no records for it
  EXPECT_EQ(package->Class("Customer"), package->Class(0));
  // This lookup respects letter case, unlike DeleteClass and DeleteClassData, which accept
  // "customer" and "CUSTOMER" for the same class.
  EXPECT_EQ(package->Class("customer"), nullptr);
  // An application that cannot be found keeps its entry with a null application, so the count
  // follows the list in apps.json and callers have to check GetApp.
  ASSERT_EQ(package->AppCount(), 2);
  ASSERT_NE(package->App(0)->GetApp(), nullptr);
  EXPECT_EQ(package->App(0)->GetApp()->GetName(), "Demo.Hello");
  EXPECT_EQ(dynamic_cast<TApplication*>(package->App(0)->GetApp().get())->ID(), "5A3E1C0000000000000000000000D001");
  EXPECT_EQ(package->App(1)->GetApp(), nullptr);  // neither known nor in the folder
}

TEST_F(Packages, InstallModeReadsAClassTheSystemLacksFromItsFolder) {
  const std::string folder = SavedSamplePackage();
  // Widget is made from the saved Customer folder, which gives it a complete definition in the
  // real format. Its data folder is dropped next, so that the class arrives without records.
  fs::copy(folder + "/classes/Customer", folder + "/classes/Widget", fs::copy_options::recursive);
  fs::remove_all(folder + "/classes/Widget/data");
  std::string definition = ReadFileText(folder + "/classes/Widget/class.xml");
  // Each round searches from the start and replaces the 8 letters of "Customer". The loop ends
  // because "Widget" does not contain the searched word; a replacement that did would keep it
  // running forever.
  for (size_t at; (at = definition.find("Customer")) != std::string::npos;) definition.replace(at, 8, "Widget");
  WriteFileText(folder + "/classes/Widget/class.xml", definition);
  WriteFileText(folder + "/classes/Widget/script.js", "export const widget = 1;");
  WriteFileText(folder + "/classes.json", "[Customer,Widget]");

  RefPtr<TPackage> package = NewSamplePackage();
  // The request count is taken after the package is made, so the search at the end looks only at
  // requests sent from the load onwards.
  const size_t before = server->Requests().size();
  package->Load(folder, kPackageModeInstall);
  ASSERT_EQ(package->ClassCount(), 2);
  EXPECT_EQ(package->Class(0)->GetDataClass().get(), static_cast<IDataClass*>(SessionClass("Customer")));
  // Customer's two records come from the folder, since SavedSamplePackage has emptied the class on
  // the server.
  EXPECT_EQ(package->Class(0)->GetData()->Count(), 2);
  auto* widget = dynamic_cast<TDataClass*>(package->Class(1)->GetDataClass().get());
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->IsNew());
  EXPECT_EQ(widget->GetName(), "Widget");
  EXPECT_EQ(widget->GetScript(), "export const widget = 1;");
  EXPECT_EQ(package->Class(1)->GetData(), nullptr);
  // Loading builds the class object for the package only. It stays new and does not appear among
  // the session's classes.
  EXPECT_EQ(SessionClass("Widget"), nullptr);
  // The class was looked for among the stored classes first.
  bool asked = false;
  const std::vector<testserver::RequestRecord> requests = server->Requests();
  for (size_t i = before; i < requests.size(); ++i)
    for (const auto& param : requests[i].params)
      asked = asked || (requests[i].path == "/record/read" && param.value.find("Widget") != std::string::npos);
  EXPECT_TRUE(asked);
}

TEST_F(Packages, NamesThatAreNoSinglePathComponentAreRefusedBeforeAnythingHappens) {
  // The bad names are spread over the class list, the application list and the package name. In
  // "[Customer,a/b]" a good name stands first, so the count of 0 below shows that no entry is made
  // before the whole list is checked; "[Customer,,Order]" covers an empty name in the middle.
  struct TCase {
    const char* classes;
    const char* apps;
    const char* package;
  } cases[] = {
      {"[../outside]", nullptr, "demo-pack"},  {"[Customer,a/b]", nullptr, "demo-pack"},
      {"[.]", nullptr, "demo-pack"},           {"[Customer,,Order]", nullptr, "demo-pack"},
      {nullptr, "[..]", "demo-pack"},          {"[Customer]", "[\"a\\\\b\"]", "demo-pack"},
      {"[Customer]", nullptr, "../up"},        {"[Customer]", nullptr, ".."},
  };
  for (const TCase& c : cases) {
    const std::string folder = ListingFolder(c.classes, c.apps, c.package);
    RefPtr<TPackage> package = NewSamplePackage();
    // This is counted after NewSamplePackage, so that requests made while setting up the package
    // are not mistaken for requests of the load.
    const size_t requests = server->Requests().size();
    const std::string error = Message([&] { package->Load(folder, kPackageModeCreate); });
    EXPECT_NE(error.find("cannot name a file or folder of a package"), std::string::npos) << error;
    EXPECT_EQ(package->ClassCount(), 0);
    EXPECT_EQ(package->AppCount(), 0);
    EXPECT_EQ(server->Requests().size(), requests);
    // ListingFolder leaves an existing list alone when it gets null. Without this removal the
    // apps.json of the backslash case could still be there for "../up", and the error would come
    // from the wrong name.
    fs::remove_all(folder);
  }
}

TEST_F(Packages, OnlyAnInstallPackageIsSaved) {
  for (int32_t mode : {kPackageModeNone, kPackageModeCreate, 2}) {
    RefPtr<TPackage> package = NewSamplePackage();
    package->SetMode(mode);
    package->SetName("demo-pack");
    const std::string folder = Folder("refused");
    // All three modes are refused with the same text, so the message speaks of `create` mode even
    // when no mode was set.
    EXPECT_EQ(Message([&] { package->Save(folder); }), "Cannot save a package in `create` mode.");
    EXPECT_FALSE(Exists(folder + "/package.json"));
  }
  // An entry without a class has no name to save under: nothing is written.
  RefPtr<TPackage> package = NewSamplePackage();
  package->SetMode(kPackageModeInstall);
  package->AddClass();
  const std::string folder = Folder("unnamed");
  // Refusal has to come before the first write, so that a failed save does not leave a folder that
  // looks like a package; the absent package.json is the evidence.
  EXPECT_THROW(package->Save(folder), Exception);
  EXPECT_FALSE(Exists(folder + "/package.json"));
}

TEST_F(Packages, SavingTwoClassesWritesTheirListAndDropsAnOldAppList) {
  RefPtr<TPackage> package = NewSamplePackage();
  package->SetMode(kPackageModeInstall);
  package->SetName("demo-pack");
  package->SetDescription("Customers and orders");
  for (const char* name : {"Customer", "Order"}) package->AddClass()->SetDataClass(SessionClass(name));
  const std::string folder = Folder("two");
  // The package has no applications, so a list left by an earlier save would make a later load
  // look for Old.App. Save has to remove the file, not just skip writing it.
  WriteFileText(folder + "/apps.json", "[Old.App]");
  package->Save(folder);

  EXPECT_EQ(ReadFileText(folder + "/classes.json"), "[Customer,Order]");
  EXPECT_FALSE(Exists(folder + "/apps.json"));
  TPackageInfo info = package->Info();
  // The saved file names the system of the login, so these two fields are filled from the login
  // state before the expected text is built.
  info.SystemId = Caches().LoginState().SystemId();
  info.SystemName = Caches().LoginState().SystemName();
  EXPECT_EQ(info.SystemName, "Sample");
  EXPECT_EQ(ReadFileText(folder + "/package.json"), kBom + TPackage::PackageJsonText(info));
  for (const char* name : {"Customer", "Order"}) {
    const std::string classFolder = folder + "/classes/" + name;
    const std::string definition = ReadFileText(classFolder + "/class.xml");
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // text begins with the mark.
    EXPECT_EQ(definition.rfind(kBom, 0), 0u);
    EXPECT_NE(definition.find(name), std::string::npos);
    const std::string script = SessionClass(name)->GetScript();
    // An empty script is expressed by the absence of script.js, not by a file that holds just the
    // mark.
    if (script.empty())
      EXPECT_FALSE(Exists(classFolder + "/script.js"));
    else
      EXPECT_EQ(ReadFileText(classFolder + "/script.js"), kBom + script);
    // No records were given to the entries with SetData, so no data folder may appear.
    EXPECT_FALSE(Exists(classFolder + "/data"));
  }
}

TEST_F(Packages, DeletingEntriesDeletesTheirFolders) {
  const std::string folder = SavedSamplePackage();
  // These paths must exist first, otherwise the checks for their absence further down would prove
  // nothing.
  ASSERT_TRUE(Exists(folder + "/classes/Customer/data"));
  ASSERT_TRUE(Exists(folder + "/apps/Demo.Nested.json"));
  ASSERT_TRUE(Exists(folder + "/apps/Demo.Nested/lib/util.mjs"));

  RefPtr<TPackage> package = NewSamplePackage();
  package->Load(folder, kPackageModeInstall);
  ASSERT_EQ(package->ClassCount(), 1);
  ASSERT_NE(package->Class(0)->GetData(), nullptr);
  EXPECT_EQ(package->Class(0)->GetData()->Count(), 2);
  // The server had no customers after SavedSamplePackage, so these two were created by the load
  // itself, in install mode.
  EXPECT_EQ(server->StoredRecords("Customer").size(), 2u);

  package->DeleteClassData("CUSTOMER");
  // Deleting the data empties only that part of the entry: the class stays listed and its
  // definition stays on disk.
  EXPECT_EQ(package->Class(0)->GetData(), nullptr);
  EXPECT_FALSE(Exists(folder + "/classes/Customer/data"));
  EXPECT_TRUE(Exists(folder + "/classes/Customer/class.xml"));
  package->DeleteClass("customer");
  EXPECT_EQ(package->ClassCount(), 0);
  EXPECT_FALSE(Exists(folder + "/classes/Customer"));

  package->DeleteApp("demo.nested");  // application names are compared with case
  EXPECT_EQ(package->AppCount(), 1);
  EXPECT_TRUE(Exists(folder + "/apps/Demo.Nested"));
  package->DeleteApp("Demo.Nested");
  EXPECT_EQ(package->AppCount(), 0);
  // An application has two places on disk, its JSON record and the folder with its files, and both
  // must go.
  EXPECT_FALSE(Exists(folder + "/apps/Demo.Nested.json"));
  EXPECT_FALSE(Exists(folder + "/apps/Demo.Nested"));
  // Removing the last entry does not remove the package itself.
  EXPECT_TRUE(Exists(folder + "/package.json"));
}

TEST_F(Packages, SavingEmptiesOnlyTheApplicationFolderInsideThePackage) {
  const std::string folder = SavedSamplePackage();
  // One foreign file goes into the application's own folder and one beside the package's files.
  // Saving back into the same folder must clear the first and leave the second.
  WriteFileText(folder + "/apps/Demo.Nested/stale.txt", "old");
  WriteFileText(folder + "/beside.txt", "kept");
  RefPtr<TPackage> package = NewSamplePackage();
  package->Load(folder, kPackageModeInstall);
  package->Save(folder);
  EXPECT_FALSE(Exists(folder + "/apps/Demo.Nested/stale.txt"));
  // The nested file shows that the application's folder was filled again after it was emptied.
  EXPECT_TRUE(Exists(folder + "/apps/Demo.Nested/lib/text/words.mjs"));
  EXPECT_EQ(ReadFileText(folder + "/beside.txt"), "kept");
}

TEST_F(Packages, RenamingMovesTheStagingFolder) {
  RefPtr<TPackage> package = NewSamplePackage();
  package->SetName("first");
  const std::string first = TPackage::StagingFolder("first");
  EXPECT_EQ(first, Environment().AppsRootDir() + "node_modules/$installing/first");
  // The comma expression creates the folders first and then yields the file path as the first
  // argument, because the file can only be written into an existing folder.
  WriteFileText((fs::create_directories(first + "/Demo"), first + "/Demo/index.mjs"), "export {};");
  package->SetName("second");
  EXPECT_FALSE(Exists(first));
  EXPECT_EQ(ReadFileText(TPackage::StagingFolder("second") + "/Demo/index.mjs"), "export {};");

  // A folder standing at the new name gives way.
  const std::string third = TPackage::StagingFolder("third");
  WriteFileText((fs::create_directories(third), third + "/stale.txt"), "stale");
  package->SetName("third");
  // The old content at the target is replaced, not merged with the moved files.
  EXPECT_FALSE(Exists(third + "/stale.txt"));
  EXPECT_TRUE(Exists(third + "/Demo/index.mjs"));
  package->SetName("Third");
  // The names differ only in letter case. On a file system that ignores case both mean the same
  // folder, so clearing the target before the move would destroy the files being moved.
  EXPECT_TRUE(Exists(TPackage::StagingFolder("Third") + "/Demo/index.mjs"));
  EXPECT_EQ(package->GetName(), "Third");

  // Without a staging folder the name is simply stored; a bad name cannot be moved to.
  EXPECT_THROW(package->SetName("../away"), Exception);
  // The refused name must not be stored, or the package would no longer match the folder that
  // holds its files.
  EXPECT_EQ(package->GetName(), "Third");
  package->SetName("");
  EXPECT_EQ(package->GetName(), "");
  // An empty name has no staging folder to move to, so the files stay where the last real name put
  // them.
  EXPECT_TRUE(Exists(TPackage::StagingFolder("Third") + "/Demo/index.mjs"));
  // The package's name is empty by now, so no later rename would pick this folder up; it is
  // removed by hand.
  fs::remove_all(TPackage::StagingFolder("Third"));
  package->SetName("plain");
  EXPECT_EQ(package->GetName(), "plain");
}

TEST_F(Packages, ApplicationsReadFromAFolderAreStagedFileByFileOrAsOneModuleFile) {
  const std::string folder = SavedSamplePackage();
  RefPtr<TPackage> package = NewSamplePackage();
  package->Load(folder, kPackageModeCreate);
  ASSERT_EQ(package->AppCount(), 1);
  // GetApp returns a temporary reference, so this raw pointer lasts only as long as the package's
  // entry keeps the application.
  auto* app = dynamic_cast<TPackageApplication*>(package->App(0)->GetApp().get());
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(app->IsNew());
  // The application is new to the system and yet carries the ID from the folder, so its identity
  // survives the transfer.
  EXPECT_EQ(app->ID(), "5A3E1C0000000000000000000000D0A1");
  // The dot in the application's name becomes a folder level: Demo.Nested of demo-pack is staged
  // under demo-pack/Demo/Nested/.
  EXPECT_EQ(app->CacheDir(), Environment().AppsRootDir() + "node_modules/$installing/demo-pack/Demo/Nested/");
  auto* files = dynamic_cast<TDocumentFiles*>(app->Files().get());
  ASSERT_NE(files, nullptr);
  std::vector<std::string> names;
  for (const RefPtr<TDocumentFile>& row : files->AllFiles())
    names.push_back(row->GetName() + (row->GetIsFolder() ? "/" : ""));
  // The vectors are compared in order. Names are paths from the application's folder, a folder's
  // row precedes the rows inside it, and within one folder files come before subfolders, as with
  // lib/util.mjs before lib/text/.
  EXPECT_EQ(names, (std::vector<std::string>{"index.mjs", "assets/", "lib/", "assets/empty.txt", "lib/util.mjs",
                                             "lib/text/", "lib/text/words.mjs"}));
  EXPECT_TRUE(Exists(app->CacheDir() + "lib/text/words.mjs"));

  // The same application as a module: one compressed file without name, holding the folder.
  package->DeleteClassData("Customer");  // its records were created already
  std::string record = ReadFileText(folder + "/apps/Demo.Nested.json");
  const size_t type = record.find("\"A\"");
  // replace throws when the position is npos, so a record without this type stops here and is
  // printed. The 3 characters replaced next include both quotes.
  ASSERT_NE(type, std::string::npos) << record;
  record.replace(type, 3, "\"M\"");
  WriteFileText(folder + "/apps/Demo.Nested.json", record);
  package->Load(folder, kPackageModeCreate);
  // The second load replaces the entries, so the application and its files are fetched anew
  // instead of using the earlier pointers.
  app = dynamic_cast<TPackageApplication*>(package->App(0)->GetApp().get());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->GetType(), "M");
  files = dynamic_cast<TDocumentFiles*>(app->Files().get());
  ASSERT_EQ(files->Count(), 1);
  EXPECT_EQ(files->Get(0)->GetName(), "");
  EXPECT_TRUE(files->Get(0)->GetIsCompressed());
  EXPECT_FALSE(files->Get(0)->GetIsFolder());
  // Although the module has just one row, its files are still staged unpacked, in the same tree as
  // before.
  EXPECT_TRUE(Exists(app->CacheDir() + "lib/text/words.mjs"));
  EXPECT_TRUE(Exists(app->CacheDir() + "index.mjs"));
}

}  // namespace
}  // namespace velmoran::test
