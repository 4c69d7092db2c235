// The script interface as a session registers it on a fresh engine: the classes of the table
// as globals in table order with their parents, the refusing constructors, the refusal once
// a context exists, and the declaration file written in developer mode only.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app_engine_session.h"
#include "client/binding/templates/class_template.h"
#include "client/script_api/registry/declaration_file.h"
#include "client/script_api/registry/script_classes.h"
#include "client/script_text/session_startup_scripts.h"
#include "client/session/roles/script_host_objects.h"
#include "client/session/session_types_file.h"
#include "common/services/environment.h"
#include "declaration_blocks.h"
#include "exported_session.h"
#include "platform/exception.h"
#include "support/temp_env.h"
#include "support/type_script_compiler.h"

using namespace velmoran;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

namespace fs = std::filesystem;
using velmoran::testing::ReadFileText;
using velmoran::testing::TAppEngineSession;
using velmoran::testing::WithExportedSession;
using velmoran::testing::WriteFileText;

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Evaluates in the session's context (made on first use).
std::string Eval(TAppEngineSession& session, const std::string& source) {
  if (!session.JSContextCreated()) session.JSContextCreate(false);
  return session.JSEval<std::string>(Environment().AppsRootDir() + "__interface_test.js", source);
}

std::string TypesFile() { return TypesFilePath(Environment().CacheRootDir()); }

// What a registration leaves in the declaration file, without and with developer mode.
struct TDeclarationFiles {
  bool withoutDeveloperMode = false;  // whether there was a file
  std::string developer;
};

const TDeclarationFiles& DeclarationFiles() {
  static const TDeclarationFiles files = [] {
    TDeclarationFiles out;
    fs::remove(TypesFile());
    WithExportedSession(false, [&](TAppEngineSession&) { out.withoutDeveloperMode = fs::exists(TypesFile()); });
    WithExportedSession(true, [&](TAppEngineSession&) { out.developer = ReadFileText(TypesFile()); });
    fs::remove(TypesFile());
    return out;
  }();
  return files;
}

TEST(ScriptInterfaceTest, TheClassesAreGlobalsInTableOrderWithTheirParents) {
  const std::vector<TScriptClassRow>& table = ScriptClassTable();
  ASSERT_EQ(table.size(), ScriptClassRegistrationOrder().size());
  // The classes that extend another, as the rows say.
  const auto withParent =
      std::count_if(table.begin(), table.end(), [](const TScriptClassRow& row) { return *row.parent; });
  std::vector<std::string> outlines;
  WithExportedSession(false, [&](TAppEngineSession& session) {
    const auto& classes = session.JSEngine()->Classes();
    ASSERT_EQ(classes.size(), table.size());
    int parents = 0;
    for (size_t i = 0; i < table.size(); ++i) {
      const std::string name = table[i].name;
      SCOPED_TRACE(name);
      outlines.push_back(classes[i]->ToString());
      EXPECT_EQ(classes[i]->Name(), name);
      EXPECT_EQ(Eval(session, "typeof " + name), "function");
      if (!*table[i].parent) {
        EXPECT_EQ(classes[i]->Parent(), nullptr);
        continue;
      }
      ++parents;
      ASSERT_NE(classes[i]->Parent(), nullptr);
      EXPECT_EQ(classes[i]->Parent()->Name(), table[i].parent);
      // The class's instances inherit from the parent's prototype.
      const std::string parent = table[i].parent;
      EXPECT_EQ(Eval(session, "String(Object.getPrototypeOf(" + name + ".prototype) === " + parent + ".prototype)"),
                "true");
    }
    EXPECT_EQ(parents, withParent);
    EXPECT_EQ(std::count_if(classes.begin(), classes.end(), [](const auto& c) { return c->Parent() != nullptr; }),
              withParent);
  });
  // In developer mode the registration is the same, class by class.
  WithExportedSession(true, [&](TAppEngineSession& session) {
    const auto& classes = session.JSEngine()->Classes();
    ASSERT_EQ(classes.size(), outlines.size());
    for (size_t i = 0; i < classes.size(); ++i) EXPECT_EQ(classes[i]->ToString(), outlines[i]);
  });
}

// The classes that the tests of this executable register through their rows are the
// program's: the same members in the same order, the same parent.
TEST(ScriptInterfaceTest, TheTestsRegisterEachClassAsTheProgramDoes) {
  const auto outline = [](const TClassTemplate& c) {
    return c.ToString() + "extends " + (c.Parent() ? c.Parent()->Name() : std::string());
  };
  std::map<std::string, std::string> program;
  WithExportedSession(false, [&](TAppEngineSession& session) {
    for (const auto& c : session.JSEngine()->Classes()) program[c->Name()] = outline(*c);
  });
  size_t compared = 0;
  for (const auto& c : velmoran::testing::AppSession().ScriptHost().JSEngine()->Classes()) {
    const auto row = program.find(c->Name());
    if (row == program.end()) continue;  // a class of the tests' own
    ++compared;
    EXPECT_EQ(outline(*c), row->second) << c->Name();
  }
  EXPECT_GT(compared, 0u);
}

TEST(ScriptInterfaceTest, ConstructorsThatRefuse) {
  const struct {
    const char* expression;
    const char* message;
  } cases[] = {
      {"new Velmoran()", "Cannot create instance of Velmoran class. Use its static members instead."},
      {"class X extends Velmoran {}; new X()", "Cannot create instance of X class. Use its static members instead."},
      {"new Zip()", "new Zip( pathOrFile, [password] ) is called with unsupported `pathOrFile` parameter type!"},
      {"new __record_field()", "Cannot create record field in javascript. Fields are read only."},
      {"new UINavigation()", "Cannot create UINavigation object. Use ui.navigation instead."},
      {"new UIStatus()", "Cannot create UIStatus on its own. Use ui.status instead."},
      {"new TopmostView()",
       "TopmostView (TopmostView) object cannot be created without application as parameter. If you have created a "
       "custom Page or View, please check if your constructor is correct like: constructor( app ) { super(app); ... "
       "}!"},
      {"new UI()", "Cannot create ui object. ui is a static class."},
  };
  WithExportedSession(false, [&](TAppEngineSession& session) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.expression);
      const std::string script = std::string("(() => { try { ") + c.expression +
                                 "; return 'made'; } catch (e) { return (e instanceof Error) + ': ' + e.message; }"
                                 " })()";
      EXPECT_EQ(Eval(session, script), std::string("true: ") + c.message);
    }
  });
}

TEST(ScriptInterfaceTest, ExportingOnceAContextExistsRegistersNothing) {
  WithExportedSession(false, [&](TAppEngineSession& session) {
    Eval(session, "''");
    const size_t before = session.JSEngine()->Classes().size();
    try {
      session.JSExportClasses();
      ADD_FAILURE() << "the classes were exported with a context";
    } catch (const std::exception& e) {
      EXPECT_THAT(e.what(), HasSubstr("Cannot export classes to JS after Context is created."));
    }
    EXPECT_EQ(session.JSEngine()->Classes().size(), before);
  });
}

TEST(ScriptInterfaceTest, TheDeclarationFileIsWrittenInDeveloperModeOnly) {
  EXPECT_FALSE(DeclarationFiles().withoutDeveloperMode);
  const std::string& types = DeclarationFiles().developer;
  ASSERT_FALSE(types.empty());
  // Block by block against the fragments: the fixed head, the interfaces in chain order, the
  // classes in registration order.
  std::vector<std::string> faults;
  const auto blocks = velmoran::testing::DeclarationBlocks(std::string(VELMORAN_TEST_DATA) + "/declarations",
                                                           ScriptClassChainOrder(), ScriptClassRegistrationOrder(),
                                                           faults);
  for (const std::string& fault : velmoran::testing::CompareDeclarationBlocks(types, blocks)) faults.push_back(fault);
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  if (!faults.empty()) {
    const std::string actual = (fs::temp_directory_path() / "velmoran_types_actual.d.ts").string();
    WriteFileText(actual, types);
    ADD_FAILURE() << "the declaration file differs from its fragments; it was written to " << actual;
  }
  EXPECT_FALSE(types.starts_with("\xEF\xBB\xBF"));
  EXPECT_THAT(types, HasSubstr("declare class TopmostView extends View {\r\n}\r\n"));
  EXPECT_THAT(types, HasSubstr("declare interface MarginsIntf {\r\n"));
  // Members without a declaration stay out; every line ends with CR LF.
  EXPECT_THAT(types, Not(HasSubstr("downloadModule")));
  EXPECT_EQ(Occurrences(types, "\n"), Occurrences(types, "\r\n"));
  // The event classes of the fixed part, each declared once.
  for (const char* name : {"AttributeEvent", "AttributeKeyEvent", "AttributeMouseEvent", "ViewEvent", "ViewCloseEvent",
                           "ViewDropEvent", "DialogViewCloseEvent", "ViewKeyEvent", "ViewMouseEvent", "AppEvent",
                           "AppCloseEvent", "AppKeyEvent", "AppMouseEvent"})
    EXPECT_EQ(Occurrences(types, std::string("declare class ") + name + " "), 1u) << name;
  // One class declaration per class, in table order, after the fixed part and the interfaces.
  size_t at = types.find("declare class Velmoran {");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(at, types.find("declare interface FontStyleIntf {"));
  for (const TScriptClassRow& row : ScriptClassTable()) {
    std::string head = std::string("declare class ") + row.name;
    head += *row.parent ? std::string(" extends ") + row.parent + " {\r\n" : std::string(" {\r\n");
    // Queries are declared as the generic interface that the start-up's __Query implements.
    if (std::string_view(row.name) == "__query") head = "declare interface __Query<Ts> {\r\n";
    const size_t next = types.find(head, at);
    EXPECT_NE(next, std::string::npos) << row.name;
    if (next != std::string::npos) at = next;
  }
}

// The compiler accepts the file with what the start-up of a context appends to it, over
// stand-ins of what the data classes of a server declare, and script code that uses the
// session classes and the global functions.
TEST(ScriptInterfaceTest, TheCompilerAcceptsTheDeclarationFile) {
  if (!velmoran::testing::HasTypeScriptCompiler()) GTEST_SKIP() << "no TypeScript compiler";
  velmoran::testing::TempDir dir;
  std::string startup;
  StartupClassesBaseScript(true, startup, {});
  WriteFileText(dir / "types.d.ts", DeclarationFiles().developer + startup + StartupAliasesDeclarations());
  fs::copy_file(std::string(VELMORAN_TEST_DATA) + "/data_classes.d.ts", dir / "data_classes.d.ts");
  fs::copy_file(std::string(VELMORAN_TEST_DATA) + "/session_usage.ts", dir / "session_usage.ts");
  const auto run = velmoran::testing::RunTypeScriptCompiler(
      dir.path(), "--noEmit --strict --target es2020 --lib es2020 types.d.ts data_classes.d.ts session_usage.ts");
  EXPECT_EQ(run.status, 0) << run.output;
}

// A file that stays locked is waited for within the limit, then the error is raised and
// the file keeps what it had.
TEST(DeclarationFileTest, AFileThatStaysLockedRaisesAndStaysAsItWas) {
  velmoran::testing::TempDir dir;
  const std::string root = dir.path() + "/";
  fs::create_directories(root + "@types/velmoran");
  const std::string path = TypesFilePath(root);
  WriteFileText(path, "old");
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);
  try {
    WriteDeclarationFile(root, "new", *velmoran::testing::AppSession().ScriptHost().JSEngine(), 30);
    ADD_FAILURE() << "the locked file was written";
  } catch (const EInOutError& e) {
    EXPECT_THAT(e.what(), HasSubstr("types.d.ts"));
  }
  ::close(fd);
  EXPECT_EQ(ReadFileText(path), "old");
  WriteDeclarationFile(root, "new\r\n", *velmoran::testing::AppSession().ScriptHost().JSEngine(), 30);
  EXPECT_TRUE(ReadFileText(path).starts_with("new\r\n"));
}

}  // namespace
