// The declaration file of a developer's session over the test server's sample system, as a
// real run writes it: the registration's part, then what the start-up of the script context
// appends (the base classes, the aliases and the declarations of every data class). The
// TypeScript compiler must accept the file alone, and a second context (a class edited or
// reloaded) must not declare anything twice.
//
// scripts/types.sh gives script authors this file: it runs the first test with
// VELMORAN_TYPES_COPY naming the file to write a copy to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/application/app/application_record_classes.h"
#include "client/binding/engine/script_error.h"
#include "client/documents/document_files.h"
#include "client/documents/document_record_options.h"
#include "client/records/contracts/document_files_interface.h"
#include "client/script_api/script_interface.h"
#include "client/session/loopback_login.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"
#include "client/session/session_types_file.h"
#include "common/services/environment.h"
#include "support/temp_env.h"
#include "support/type_script_compiler.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// The sample's data classes that have a script name, every one imported by the script below.
const std::vector<std::string> kSampleClasses = {"Contract", "Customer", "Memo", "Order", "OrderItem", "Sealed"};

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class DeveloperTypesFile : public test::SessionFolders {
protected:
  void SetUp() override {
    SessionFolders::SetUp();
    testserver::SampleOptions options;
    options.password = "secret";
    options.developer = true;
    testserver::LoadSample(server, options);
  }

  // Logs "demo" in with developer mode asked for, makes the engine with the script interface
  // and a context, imports every sample class in it and runs the check; all on a thread of its
  // own, since a thread has one engine at most.
  void WithDeveloperSession(const std::function<void(TSession&)>& check) {
    std::thread([&] {
      try {
        TTransportOptions o;
        o.caFile = server.CaFile();
        o.connectTimeoutMs = 10000;
        RefPtr<TClientSession> op(New<TClientSession>(o));
        // The script interface, and applications bring their files as the program's do (the
        // start-up imports some of them).
        TSessionServices services;
        AddScriptInterface(services);
        AddApplicationRecordClasses(services.records);
        services.records.DocumentFiles = &NewSessionDocumentFiles;
        auto session = std::make_unique<TSession>(
            RefPtr<ISession>(op.get()),
            [this](TErrorData* data) {
              Tv8ErrorData record;
              record.Takeover(data);
              reports.push_back(std::to_string(record.Kind()) + ": " + record.Message());
            },
            services);
        ASSERT_TRUE(session->Login("127.0.0.1:" + std::to_string(server.Port()), "demo", "secret",
                                   kCommandApplicationType, true));
        ASSERT_TRUE(session->IsDeveloperMode());
        session->JSEngineCreate();
        session->JSExportClasses();
        session->JSContextCreate(false);
        ImportSampleClasses(*session);
        check(*session);
        session->JSEngineDestroy();
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    }).join();
    for (const std::string& report : reports) ADD_FAILURE() << report;
  }

  static void ImportSampleClasses(TSession& session) {
    std::string script = "globalThis.__imported = undefined;\nPromise.all([";
    for (const std::string& name : kSampleClasses) script += "import(\"class:" + name + "\"), ";
    script += "]).then(m => { globalThis.__imported = m.map(x => Object.keys(x).length).join(','); },\n"
              "        e => { globalThis.__imported = 'failed: ' + e; });\n'';";
    session.JSEval<std::string>(Environment().AppsRootDir() + "__types_file_test.js", script);
    std::string imported;
    for (int pass = 0; pass < 10000 && imported.empty(); ++pass) {
      session.JSContextProcessMessages(true);
      imported = session.JSEval<std::string>(Environment().AppsRootDir() + "__types_file_wait.js",
                                             "globalThis.__imported === undefined ? '' : String(globalThis.__imported)");
    }
    EXPECT_THAT(imported, ::testing::Not(HasSubstr("failed"))) << imported;
    EXPECT_FALSE(imported.empty()) << "the imports never settled";
  }

  static std::string TypesFile() { return TypesFilePath(Environment().CacheRootDir()); }

  // Runs the compiler over a copy of the file alone.
  static void ExpectTheCompilerAccepts(const std::string& types) {
    if (!velmoran::testing::HasTypeScriptCompiler()) GTEST_SKIP() << "no TypeScript compiler";
    velmoran::testing::TempDir dir;
    velmoran::testing::WriteFileText(dir / "types.d.ts", types);
    const auto run = velmoran::testing::RunTypeScriptCompiler(dir.path(), "--noEmit --strict types.d.ts");
    EXPECT_EQ(run.status, 0) << run.output;
    if (run.status != 0) {
      const std::string kept = (fs::temp_directory_path() / "velmoran_developer_types.d.ts").string();
      velmoran::testing::WriteFileText(kept, types);
      ADD_FAILURE() << "the file the compiler refused was written to " << kept;
    }
  }

  std::vector<std::string> reports;  // what the session's error callback heard
  testserver::TestServer server{[] {
    testserver::ServerOptions options;
    options.store = true;
    return options;
  }()};
};

TEST_F(DeveloperTypesFile, TheCompilerAcceptsTheWholeFileOfASampleRun) {
  std::string types;
  WithDeveloperSession([&](TSession&) { types = velmoran::testing::ReadFileText(TypesFile()); });
  ASSERT_FALSE(types.empty());
  if (const char* copy = std::getenv("VELMORAN_TYPES_COPY"); copy && *copy) {
    velmoran::testing::WriteFileText(copy, types);
    ASSERT_EQ(velmoran::testing::ReadFileText(copy), types) << "the copy could not be written to " << copy;
  }
  // The registration's part, the start-up's part and each sample class's module.
  EXPECT_THAT(types, HasSubstr("declare class ViewOptions {"));
  EXPECT_THAT(types, HasSubstr("declare class __Record"));
  for (const std::string& name : kSampleClasses)
    EXPECT_EQ(Occurrences(types, "declare module \"class:" + name + "\" {"), 1u) << name;
  // It names its library itself (no browser library), and the list of OCR templates that the
  // document classes name is declared once, by the client.
  EXPECT_TRUE(types.starts_with("/// <reference no-default-lib=\"true\"/>\r\n/// <reference lib=\"es2020\" />\r\n"));
  EXPECT_THAT(types, HasSubstr("  static readonly ocrTemplates: OCRTemplates;"));
  EXPECT_EQ(Occurrences(types, "declare class OCRTemplates "), 1u);
  ExpectTheCompilerAccepts(types);
}

// Ordinary application code compiles against the file under --strict: a list indexed like an
// array, the console, a timer, and the printers, which are undefined without a host.
TEST_F(DeveloperTypesFile, ApplicationCodeThatIndexesLogsAndSetsATimerCompiles) {
  std::string types;
  WithDeveloperSession([&](TSession&) { types = velmoran::testing::ReadFileText(TypesFile()); });
  ASSERT_FALSE(types.empty());
  if (!velmoran::testing::HasTypeScriptCompiler()) GTEST_SKIP() << "no TypeScript compiler";
  velmoran::testing::TempDir dir;
  velmoran::testing::WriteFileText(dir / "types.d.ts", types);
  velmoran::testing::WriteFileText(dir / "usage.ts", R"(declare const customers: __records;
declare const users: __grantees;
const first: __record = customers[0];
const admin: __grantee = users[0];
console.log(first, admin.isGroup, customers.length);
console.error("logged", 1);
const timer = setTimeout(() => console.warn("late"), 10);
clearTimeout(timer);
const ticking = setInterval(() => {}, 100);
clearInterval(ticking);
const printersMayBeMissing: undefined extends typeof OS.printers ? true : never = true;
)");
  const auto run = velmoran::testing::RunTypeScriptCompiler(dir.path(), "--noEmit --strict types.d.ts usage.ts");
  EXPECT_EQ(run.status, 0) << run.output;
}

// The checkout's top folder (README.md, build/npm).
fs::path SourceRoot() { return fs::path(VELMORAN_TEST_DATA).parent_path().parent_path().parent_path().parent_path(); }

// The compiler's line that README.md gives for application code written in TypeScript: the
// first line of its own that calls tsc on index.ts.
std::string ReadmeCompilerLine() {
  const std::string readme = velmoran::testing::ReadFileText((SourceRoot() / "README.md").string());
  for (size_t at = readme.find("\ntsc "); at != std::string::npos; at = readme.find("\ntsc ", at + 1)) {
    const std::string line = readme.substr(at + 1, readme.find('\n', at + 1) - at - 1);
    if (line.ends_with(" index.ts")) return line;
  }
  return {};
}

// An application written as README.md says, compiled with exactly its line: the declarations
// of a session, @types/node of build/npm (scripts/setup.sh) beside them, and code that indexes,
// searches and iterates a data class's list as its own records and uses node: modules and
// process. The line writes the JavaScript that the program loads, index.js.
TEST_F(DeveloperTypesFile, TheReadmeLineCompilesAnApplication) {
  std::string types;
  WithDeveloperSession([&](TSession&) { types = velmoran::testing::ReadFileText(TypesFile()); });
  ASSERT_FALSE(types.empty());
  if (!velmoran::testing::HasTypeScriptCompiler()) GTEST_SKIP() << "no TypeScript compiler";
  const fs::path modules = SourceRoot() / "build/npm/node_modules";
  if (!fs::exists(modules / "@types/node")) GTEST_SKIP() << "no @types/node in build/npm (scripts/setup.sh installs it)";
  const std::string line = ReadmeCompilerLine();
  ASSERT_TRUE(line.starts_with("tsc ")) << "README.md gives no compiler line";
  velmoran::testing::TempDir dir;
  velmoran::testing::WriteFileText(dir / "types.d.ts", types);
  fs::copy_file(fs::path(VELMORAN_TEST_DATA) / "typed_application/index.ts", dir / "index.ts");
  fs::create_directory_symlink(modules, dir / "node_modules");
  const auto run = velmoran::testing::RunTypeScriptCompiler(dir.path(), line.substr(4));
  EXPECT_EQ(run.status, 0) << line << "\n" << run.output;
  EXPECT_TRUE(fs::is_regular_file(dir / "index.js")) << line;
}

// A new context of the same engine (after a class was edited, or for the next run) writes the
// start-up's part anew: each declaration stays single and the file stays valid.
TEST_F(DeveloperTypesFile, ASecondContextDeclaresNothingTwice) {
  std::string once, twice;
  WithDeveloperSession([&](TSession& session) {
    once = velmoran::testing::ReadFileText(TypesFile());
    session.JSContextCreate(false);
    ImportSampleClasses(session);
    twice = velmoran::testing::ReadFileText(TypesFile());
  });
  EXPECT_EQ(twice, once);
  for (const std::string& name : kSampleClasses)
    EXPECT_EQ(Occurrences(twice, "declare module \"class:" + name + "\" {"), 1u) << name;
  ExpectTheCompilerAccepts(twice);
}

}  // namespace
