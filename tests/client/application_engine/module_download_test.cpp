// downloadModule: relative specifiers, applications and modules by name, the fetch of their files,
// the request record, the report of a missing module and the bounds of the system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app_instance_fixture.h"
#include "client/application/app/application.h"
#include "client/application/app/application_cache.h"
#include "client/records/contracts/document_files_interface.h"
#include "client/script_api/global/module_download.h"
#include "client/script_api/global/velmoran_modules.h"
#include "common/services/environment.h"

namespace velmoran::testing {
namespace {

namespace fs = std::filesystem;

// The exact header a retrieval is expected to carry. FilesAreFetchedScriptsLeftEnciphered compares
// it letter by letter, so it must match what the download code passes.
constexpr const char* kHeader = "#encrypted.vel.moran.module#";

// One call of TFileDouble::Retrieve with its arguments as given. The tests judge a fetch by these
// notes, since no content is moved.
struct TRetrieval {
  std::string name;
  bool leaveEncoded;
  std::string header;
};

// A document file whose local copy lies in its application's cache folder; a retrieval only notes
// how it was asked.
class TFileDouble : public TInterfacedObject, public virtual IDocumentFile {
public:
  // The log is the fixture's own vector, so a double must not be asked to retrieve once the
  // fixture is gone.
  TFileDouble(std::string name, std::string localPath, bool folder, std::vector<TRetrieval>* log)
      : fName(std::move(name)), fLocalPath(std::move(localPath)), fFolder(folder), fLog(log) {}
  TObject* _obj() noexcept override { return this; }
  std::string FileName() override { return fName; }
  std::string LocalPath() override { return fLocalPath; }
  bool IsFolder() override { return fFolder; }
  // Writes nothing to LocalPath: a file that a test wants found on disk has to be put there with
  // Write.
  void Retrieve(bool leaveEncoded, const std::string& encoderHeader) override {
    fLog->push_back({fName, leaveEncoded, encoderHeader});
  }
  RefPtr<IDocumentFiles> Children() override { return nullptr; }

private:
  std::string fName, fLocalPath;
  bool fFolder;
  std::vector<TRetrieval>* fLog;  // not owned
};

// One row of an application's file list; {"index.mjs"} is a plain file, {"lib", true} a folder.
struct TFileEntry {
  std::string name;
  bool folder = false;
};

// Runs DownloadModule against made-up applications. App registers a record and its file list,
// Write puts real files below the root, Download passes a fresh request record and Field reads
// back what was filled in. The document files hook set in SetUp links the two sides: it turns the
// list in fFiles into doubles that note their retrievals in retrieved.
class ModuleDownload : public AppEngineTest {
protected:
  void SetUp() override {
    AppEngineTest::SetUp();
    // The hook captures this fixture, so TearDown has to take it out of the session again.
    session().Options().DocumentFiles = [this](TDataRecord* record) -> RefPtr<IDocumentFiles> {
      auto* app = dynamic_cast<TApplication*>(record);
      auto found = app ? fFiles.find(app->GetName()) : fFiles.end();
      // A record that is no application, an unknown name and an empty file list all answer null,
      // so App(name, type, {}) stands for an application without document files.
      if (found == fFiles.end() || found->second.empty()) return nullptr;
      RefPtr<TTestDocumentFiles> files(New<TTestDocumentFiles>());
      for (const TFileEntry& file : found->second)
        files->items.emplace_back(
            New<TFileDouble>(file.name, app->FilesCacheDir() + file.name, file.folder, &retrieved));
      return RefPtr<IDocumentFiles>(files.get());
    };
    // Also done before the test, because leftovers of a run that broke off would change results: a
    // stale Rel/util.js, for one, would be taken before util.mjs.
    RemoveWritten();
  }
  void TearDown() override {
    session().Options().DocumentFiles = nullptr;
    RemoveWritten();
    AppEngineTest::TearDown();
  }

  // The folders the tests write below the applications root, and the one outside it.
  static void RemoveWritten() {
    // The folder names are appended directly, so this relies on Root() ending with a delimiter. A
    // test that writes below another top folder must add it here.
    for (const char* folder : {"System", "node_modules", "Rel"}) fs::remove_all(Root() + folder);
    fs::remove_all(Outside());
  }
  static std::string Outside() { return AppDir() + "/outside"; }

  static std::string Root() { return Environment().AppsRootDir(); }
  // Only a referrer path; the tests never create the file. Relative specifiers start from its
  // folder, which is the root itself.
  static std::string Parent() { return Root() + "__test.js"; }

  // An application record with those files, kept in the session's cache under its name.
  RefPtr<TApplication> App(const std::string& name, const std::string& type, const std::vector<TFileEntry>& files) {
    // Makes the record and its file list only and leaves the disk alone, so a test also needs
    // Write or create_directories for whatever is to be resolved.
    RefPtr<TApplication> app(
        New<TApplication>(&session().CachesAndSettings(), AsDataClassInterface(session().AppClass()), nullptr));
    app->SetDisableSecurity(true);
    app->InitDefaultValues();  // a new ID
    app->SetName(name);
    app->SetType(type);
    app->SetLabel(name + " label");
    app->SetDescription(name + " description");
    // The key must equal the record's name, as the hook looks the list up by GetName().
    fFiles[name] = files;
    ApplicationCache(&session().ScriptHost(), name)->Application = RefPtr<IApplication>(app.get());
    return app;
  }

  // Writes the file below the applications root (folders made as needed); answers its path.
  static std::string Write(const std::string& relative, const std::string& text = "export default 1;\n") {
    const std::string path = Root() + relative;
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the content is on
    // disk before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // A fresh request record as the loader makes it.
  RefPtr<Tv8JsObject> Request() {
    // The assignment yields the object itself, so the native code fills the same object that Field
    // later reads through the global name.
    return Eval<RefPtr<Tv8JsObject>>(
        "globalThis.__request = {__dir: '', __path: '', __class: '', __id: '', "
        "__name: '', __label: '', __desc: ''}");
  }
  // Reads the record of the latest Download, since each call replaces the global; check the fields
  // before downloading again.
  std::string Field(const std::string& name) { return Eval<std::string>("__request." + name); }

  bool Download(const std::string& scheme, const std::string& specifier, const std::string& parent = Parent()) {
    return DownloadModule(session().CachesAndSettings(), "import", scheme, specifier, parent, Request().get());
  }
  // The message that the download raises ("" when none).
  std::string Failure(const std::string& scheme, const std::string& specifier, const std::string& parent = Parent()) {
    // An empty result also covers a download that merely answers false, so it does not prove that
    // the module was found.
    try {
      Download(scheme, specifier, parent);
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  // Grows over all downloads of one test and is not cleared between them; each test starts with a
  // new fixture and so an empty list.
  std::vector<TRetrieval> retrieved;

private:
  // File lists by application name; a second App call with the same name replaces the list.
  std::map<std::string, std::vector<TFileEntry>> fFiles;
};

// The dots of the name become folders and the last part becomes the class: System.Foo.Bar lies in
// System/Foo/Bar/ and has the class Bar.
TEST_F(ModuleDownload, WholeApplicationResolvesToItsMainFileAndDescribesIt) {
  RefPtr<TApplication> app = App("System.Foo.Bar", "A", {{"index.mjs"}});
  Write("System/Foo/Bar/index.mjs");
  ASSERT_TRUE(Download("velmoran:", "System.Foo.Bar"));
  EXPECT_EQ(Field("__path"), Root() + "System/Foo/Bar/index.mjs");
  EXPECT_EQ(Field("__dir"), Root() + "System/Foo/Bar/");
  EXPECT_EQ(Field("__class"), "Bar");
  // Without this check an empty ID would equal the untouched "" of the request, and the next line
  // would prove nothing.
  ASSERT_FALSE(app->ID().empty());
  EXPECT_EQ(Field("__id"), app->ID());
  EXPECT_EQ(Field("__name"), "System.Foo.Bar");
  EXPECT_EQ(Field("__label"), "System.Foo.Bar label");
  EXPECT_EQ(Field("__desc"), "System.Foo.Bar description");
}

// The path is then the folder without a trailing delimiter, so __dir is the folder above it:
// System/ and not System/Plain/.
TEST_F(ModuleDownload, WholeApplicationWithoutMainFileResolvesToItsFolder) {
  App("System.Plain", "A", {});
  fs::create_directories(Root() + "System/Plain");
  ASSERT_TRUE(Download("velmoran:", "System.Plain"));
  EXPECT_EQ(Field("__path"), Root() + "System/Plain");
  EXPECT_EQ(Field("__dir"), Root() + "System/");
  EXPECT_EQ(Field("__name"), "System.Plain");
}

// The extension counts in any letter case here, so Upper.JS is left enciphered too. A folder is
// asked for without a header, while readme.md gets the header but is to be decoded.
TEST_F(ModuleDownload, FilesAreFetchedScriptsLeftEnciphered) {
  App("System.Files", "A", {{"index.mjs"}, {"lib", true}, {"readme.md"}, {"Upper.JS"}});
  Write("System/Files/index.mjs");
  ASSERT_TRUE(Download("velmoran:", "System.Files"));
  // In the order of the file list above, as the retrievals are compared by index.
  const std::vector<std::pair<bool, std::string>> expected = {
      {true, kHeader}, {false, ""}, {false, kHeader}, {true, kHeader}};
  ASSERT_EQ(retrieved.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(retrieved[i].name);
    EXPECT_EQ(retrieved[i].leaveEncoded, expected[i].first);
    EXPECT_EQ(retrieved[i].header, expected[i].second);
  }
}

// Of the descriptive fields only __name is filled. The listed index.mjs is not on disk, so the
// result cannot come from the main file.
TEST_F(ModuleDownload, SubPathResolvesInsideTheApplicationWithoutItsRecord) {
  App("System.Foo", "A", {{"index.mjs"}});
  Write("System/Foo/lib/x.js");
  ASSERT_TRUE(Download("velmoran:", "System.Foo/lib/x.js"));
  EXPECT_EQ(Field("__path"), Root() + "System/Foo/lib/x.js");
  EXPECT_EQ(Field("__dir"), Root() + "System/Foo/lib/");
  EXPECT_EQ(Field("__name"), "System.Foo");
  for (const char* empty : {"__id", "__class", "__label", "__desc"}) EXPECT_EQ(Field(empty), "") << empty;
}

TEST_F(ModuleDownload, ModulesLieBelowNodeModules) {
  App("leftpad", "M", {{"index.js"}});
  Write("node_modules/leftpad/index.js");
  ASSERT_TRUE(Download("module:", "leftpad"));
  EXPECT_EQ(Field("__path"), Root() + "node_modules/leftpad/index.js");

  // A dotted package name is one folder, where the module's files are fetched to.
  App("socket.io", "M", {{"index.js"}});
  // Under "velmoran:" the dot would separate folders; here socket.io must stay one folder name.
  Write("node_modules/socket.io/dist/x.js");
  ASSERT_TRUE(Download("module:", "socket.io/dist/x.js"));
  EXPECT_EQ(Field("__path"), Root() + "node_modules/socket.io/dist/x.js");
}

TEST_F(ModuleDownload, ScopedNamesTakeTwoPartsOnlyForModules) {
  App("@scope/pkg", "M", {{"index.js"}});
  Write("node_modules/@scope/pkg/sub.js");
  // The specifier has no extension; sub.js is found by trying one.
  ASSERT_TRUE(Download("module:", "@scope/pkg/sub"));
  EXPECT_EQ(Field("__path"), Root() + "node_modules/@scope/pkg/sub.js");
  EXPECT_EQ(Field("__name"), "@scope/pkg");
  EXPECT_TRUE(AppReports().empty());

  // With this scheme the name ends at the first slash, so "@scope" alone is looked up and
  // reported, although @scope/pkg is registered.
  EXPECT_FALSE(Download("velmoran:", "@scope/pkg/sub"));
  ASSERT_EQ(AppReports().size(), 1u);
  EXPECT_NE(AppReports()[0].second.find("Module @scope does not exist"), std::string::npos);
}

// A missing module is reported and answered with false, whereas a breach of the system bounds
// raises an exception.
TEST_F(ModuleDownload, UnknownModuleIsReportedWithItsSearch) {
  EXPECT_FALSE(Download("velmoran:", "Nope.Thing"));
  ASSERT_EQ(AppReports().size(), 1u);
  EXPECT_EQ(AppReports()[0].first, 2);
  EXPECT_EQ(AppReports()[0].second,
            "Cannot import Nope.Thing. Module Nope.Thing does not exist in the system. Double-click to find the "
            "module in NPM registry.");
}

// The request record is optional, so the path that reports a missing module must not touch it.
// Covered are a dotted name, a scoped one and one with a sub-path.
TEST_F(ModuleDownload, UnknownModuleWithoutRequestRecordAnswersFalse) {
  const struct {
    const char* scheme;
    const char* specifier;
  } cases[] = {{"velmoran:", "Nope.Thing"}, {"module:", "@nope/pkg"}, {"velmoran:", "Nope.Thing/lib/x.js"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.specifier);
    // Cleared for each case so that the count of one below belongs to this download alone.
    ClearAppReports();
    EXPECT_FALSE(DownloadModule(session().CachesAndSettings(), "import", c.scheme, c.specifier, Parent(), nullptr));
    ASSERT_EQ(AppReports().size(), 1u);
    EXPECT_EQ(AppReports()[0].first, 2);
    EXPECT_NE(AppReports()[0].second.find("does not exist in the system"), std::string::npos);
  }
}

TEST_F(ModuleDownload, SearchHandlerKeepsAnyModuleNameAsPlainText) {
  // The names hold what has meaning inside a template literal: the backtick that ends it, the
  // backslash, and ${ that starts an expression.
  for (const std::string name : {"plain", "a`+globalThis.hit=1+`b", "c:\\dir\\x", "${globalThis.hit=1}", "$x{y}\\`"}) {
    SCOPED_TRACE(name);
    const std::string source = AddModuleHandlerSource(name);
    // The source is a function expression; typeof checks that it parses without calling it.
    EXPECT_EQ(Eval<std::string>("typeof (" + source + ")"), "function");
    // The template literal the handler searches with gives the name back unchanged.
    const size_t start = source.find("search(") + 7;
    // "search(" has 7 characters, so start is the first one of the argument; the last ");" of the
    // source has to be the end of that call.
    const size_t end = source.rfind(");");
    EXPECT_EQ(Eval<std::string>(source.substr(start, end - start)), name);
    // Had part of a name been run as script, it would have set globalThis.hit.
    EXPECT_EQ(Eval<std::string>("typeof globalThis.hit"), "undefined");
  }
}

TEST_F(ModuleDownload, ReferrerMustLieInsideTheSystem) {
  const std::string text = "Cannot import System.Foo. Refferer is outside of the system bounds.";
  for (const std::string& parent :
       {std::string("/elsewhere/x.js"), Environment().AppsRootDirNoTrailingDelimiter() + "2/x.js", std::string()}) {
    SCOPED_TRACE(parent);
    EXPECT_EQ(Failure("velmoran:", "System.Foo", parent), text);
  }
  // The data-class cache counts as inside.
  App("System.Foo", "A", {{"index.mjs"}});
  Write("System/Foo/index.mjs");
  EXPECT_TRUE(Download("velmoran:", "System.Foo", Environment().ClassRootDir() + "/Some/class.mjs"));
}

TEST_F(ModuleDownload, SpecifiersCannotLeaveTheSystem) {
  App("System.Foo", "A", {{"index.mjs"}});
  const std::string outside = Outside();
  fs::create_directories(outside);
  std::ofstream(outside + "/secret.js") << "export default 'secret';\n";
  fs::create_directories(Root() + "System/Foo");
  // The text of a path through these links stays below the root; only following the links shows
  // that the target lies elsewhere.
  fs::create_directory_symlink(outside, Root() + "System/Foo/out");
  fs::create_symlink(outside + "/secret.js", Root() + "System/Foo/link.js");
  const struct {
    const char* specifier;
  } cases[] = {{"System.Foo/../../../etc/passwd"},
               {"System.Foo/../../../outside/secret.js"},
               {"System.Foo/out/secret.js"},
               {"System.Foo/link.js"},
               {"System.Foo/link"},
               {"../outside/secret.js"},
               {"./System/Foo/out/secret"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.specifier);
    EXPECT_EQ(Failure("velmoran:", c.specifier),
              std::string("Cannot import ") + c.specifier + ". The module path leaves the system bounds.");
    // The refusal must come before the record is filled, so that no path is handed to the loader.
    EXPECT_EQ(Field("__path"), "");
  }
}

TEST_F(ModuleDownload, RelativeSpecifierFindsScriptFiles) {
  const std::string parent = Write("Rel/main.mjs");
  Write("Rel/util.mjs");
  Write("Rel/sub/deep.js");
  const struct {
    const char* specifier;
    const char* parent;  // below the root; the folder itself when it ends with "/"
    // The "../util" row shows that the path is not shortened: "sub/../" stays in the result.
    // "./sub" names a folder and resolves to it, and "./missing" answers false without raising.
    const char* path;    // below the root; "" when not found
  } cases[] = {{"./util", "Rel/main.mjs", "Rel/util.mjs"},
               {"./sub/deep", "Rel/main.mjs", "Rel/sub/deep.js"},
               {"../util", "Rel/sub/deep.js", "Rel/sub/../util.mjs"},
               {"./util.mjs", "Rel/", "Rel/util.mjs"},
               {"./missing", "Rel/main.mjs", ""},
               {"./sub", "Rel/main.mjs", "Rel/sub"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.specifier);
    const bool found = Download("velmoran:", c.specifier, Root() + c.parent);
    EXPECT_EQ(found, *c.path != '\0');
    EXPECT_EQ(Field("__path"), found ? Root() + c.path : "");
  }
  // util.js is taken before util.mjs.
  Write("Rel/util.js");
  // util.js is written only after the table has run, since with it in place the "./util" and
  // "../util" rows would no longer give util.mjs.
  ASSERT_TRUE(Download("velmoran:", "./util", parent));
  EXPECT_EQ(Field("__path"), Root() + "Rel/util.js");
  EXPECT_EQ(Field("__dir"), Root() + "Rel/");
}

}  // namespace
}  // namespace velmoran::testing
