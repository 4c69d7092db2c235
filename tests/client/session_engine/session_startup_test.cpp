// The start-up scripts of a context, evaluated in real contexts of the process's session
// over the stand-ins of the script interface: their order, the global functions and classes
// they define, the system classes they import and initialise, what they leave out, and the
// type declaration file they extend in developer mode only.
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/binding/engine/script_error.h"
#include "client/marshalling/script_eval.h"
#include "client/records/classes/data_classes.h"
#include "client/script_text/session_startup_scripts.h"
#include "client/session/roles/script_host_objects.h"
#include "client/session/session_types_file.h"
#include "common/services/environment.h"
#include "startup_session.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::EngineDir;
using velmoran::testing::EngineSession;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Makes the parent directories first, since ofstream does not. The stream is a temporary that
// closes at the end of the statement, so the text is on disk before a script imports it.
void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A stand-in module of a system class: loading and initialising it are logged.
std::string ClassModule(const std::string& js, const std::string& init = "") {
  // The first push runs when the module is evaluated and the second when __initialize is called,
  // so the log tells an import from an initialisation. The init text follows its push: a class
  // made to throw there has still logged "init One". The plural class, such as Ones, is exported
  // with the class itself.
  return "globalThis.standIn.log.push('load " + js + "');\n" + "export class " + js +
         " { static async __initialize() { globalThis.standIn.log.push('init " + js + "'); " + init + " } }\n" +
         "export class " + js + "s {}\n";
}

// These tests share the process's one session with the other tests in the program, so whatever a
// test sets on it has to be put back. SetUp makes no context: a test first adds its classes,
// writes their modules and sets the developer flag, then calls Create, because the start-up
// scripts run during the creation.
class SessionStartup : public ::testing::Test {
protected:
  void SetUp() override {
    session_.JSContextDestroy();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Each test gets a directory named after itself, so a One.mjs written by one test is not
    // imported by another.
    dir_ = EngineDir() + "/" + info->name();
    std::filesystem::create_directories(dir_);
    session_.moduleDir = dir_;
    // The start-up imports the container even when there are no system classes, so each test needs
    // this module.
    WriteFile(dir_ + "/System.Internals.Container.mjs",
              "globalThis.standIn.log.push('load Container');\nexport class Container {}\n");
    // The list is handed to the session in AddClass; a test that adds no class runs without it.
    classes_ = RefPtr<TDataClasses>(New<TDataClasses>(&session_, true));
  }
  void TearDown() override {
    // The context goes while session_.classes is still set, because its teardown runs the clean-up
    // script over that list. Only then are the list, the developer flag and the module directory
    // reset for the next user of the session.
    session_.JSContextDestroy();
    session_.classes = nullptr;
    session_.developer = false;
    session_.moduleDir = EngineDir();
  }

  // A class of the list; its script name is `js` (none when empty).
  void AddClass(const std::string& name, const std::string& js) {
    RefPtr<TDataClass> c = velmoran::testing::ClassNamed(session_, name, js);
    // The order of the calls matters: system classes are loaded and initialised in the order in
    // which they were added.
    classes_->AppendClass(c.get());
    session_.classes = classes_.get();
  }

  // Creates the context and keeps what the error callback hears meanwhile.
  void Create() {
    // Drops older reports, so that EngineReports() afterwards holds those of this start-up.
    velmoran::testing::ClearEngineReports();
    session_.JSContextCreate(false);
  }
  // The source has to end in a string, which is why callers wrap values in String() or join(), and
  // end set-up statements with ''. A promise is waited for, so an async function can be passed and
  // its resolved text is returned.
  std::string Text(const std::string& source) {
    return EngineSession().JSEval<std::string>(dir_ + "/eval.js", source);
  }

  velmoran::testing::TStartupSession& session_ = EngineSession();
  std::string dir_;
  RefPtr<TDataClasses> classes_;
};

// Invoice is listed between the two system classes but gets no module file, so an attempt to
// import it would have nothing to load; it has to stay undefined.
TEST_F(SessionStartup, TheScriptsRunInTheirOrder) {
  AddClass("SYS$ONE", "One");
  AddClass("Invoice", "Invoice");
  AddClass("LOG$TWO", "Two");
  WriteFile(dir_ + "/One.mjs", ClassModule("One"));
  WriteFile(dir_ + "/Two.mjs", ClassModule("Two"));
  Create();
  // Script 1 registered the derived classes, 3 imported the system classes (not the others),
  // 5 imported the container and 6 initialised the system classes.
  EXPECT_EQ(Text("standIn.registered.join()"),
            "__Class:__Class,__Record:__Record,__App:__App,__Grantee:__Grantee,__Query:__Query");
  // Every load comes before the first init, so the initialisation of One may already refer to Two
  // and to the container.
  EXPECT_EQ(Text("standIn.log.join()"), "load One,load Two,load Container,init One,init Two");
  EXPECT_EQ(Text("[typeof One, typeof Ones, typeof Two, typeof Invoice].join()"),
            "function,function,function,undefined");
  // Script 2's aliases and script 4's classes.
  EXPECT_EQ(Text("[vl === Velmoran, velmoran === Velmoran, __vl === Velmoran, io === IO, IO.file === __file,"
                 " IO.Path === __path, ui === UI, sessionStorage, L === localize, JSON.stringify(generators)].join()"),
            "true,true,true,true,true,true,true,session,true,{}");
  EXPECT_EQ(Text("[Converter.commands.length, Signer.commands.length, typeof Container].join()"), "0,0,function");
}

TEST_F(SessionStartup, TheCleanUpScriptTakesTheSystemClassesOffTheGlobalObject) {
  AddClass("SYS$ONE", "One");
  WriteFile(dir_ + "/One.mjs", ClassModule("One"));
  Create();
  // Run by hand here, with the context still alive, since after a real teardown there would be
  // nothing left to inspect.
  session_.JSContext()->Run(dir_ + "/cleanup.js", StartupCleanupScript({"One"}));
  EXPECT_EQ(Text("[typeof One, typeof Ones, typeof sessionStorage, typeof generators, typeof ui].join()"),
            "undefined,undefined,undefined,undefined,object");
  // A clone's teardown runs it in the shared context, over the clone's own class list, and
  // leaves the context alive.
  Text("sessionStorage = 'again'; ''");
  // sessionStorage was set again just before because the first clean-up had already cleared it;
  // without that, the final check would pass even if the clone's teardown ran nothing.
  std::unique_ptr<TSession> clone = session_.Clone();
  clone->JSContextDestroy();
  EXPECT_EQ(Text("[typeof sessionStorage, typeof ui].join()"), "undefined,object");
}

// With no classes the scripts are still async functions that are called, so evaluating them yields
// a promise just as it does with classes. The clean-up script still clears the storages and
// generators, which do not depend on the class list.
TEST_F(SessionStartup, WithoutSystemClassesTheClassScriptsAreEmptyAsyncFunctions) {
  for (bool developer : {false, true}) {
    EXPECT_EQ(StartupClassesInitScript({}, developer), "(async ()=> {\n})()");
    EXPECT_EQ(StartupPostInitScript({}, developer), "(async ()=> {\n})()");
  }
  EXPECT_EQ(StartupCleanupScript({}),
            "sessionStorage = undefined;\r\nlocalStorage = undefined;\r\nserverStorage = undefined;\r\n"
            "generators = undefined;\r\n");
  Create();
  EXPECT_EQ(Text("String(standIn.log.length)"), "1") << "only the container";
}

TEST_F(SessionStartup, ClassesWithoutUsableScriptNameAreLeftOutWithOneWarning) {
  AddClass("SYS$NONAME", "");
  // Pasted unchecked into a quoted argument, this name would close the string and the call and
  // then assign a global. The check that injected is undefined shows that none of its text ran.
  AddClass("SYS$BAD", "Bad\"); globalThis.injected = (1");
  AddClass("SYS$ONE", "One");
  WriteFile(dir_ + "/One.mjs", ClassModule("One"));
  Create();
  // The two classes left out do not stop the start-up: One, which comes after them in the list, is
  // loaded and initialised as usual.
  EXPECT_EQ(Text("standIn.log.join()"), "load One,load Container,init One");
  EXPECT_EQ(Text("typeof injected"), "undefined");
  const std::vector<std::pair<int32_t, std::string>> reports = velmoran::testing::EngineReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], (std::pair<int32_t, std::string>{1, "Data class doesn't have JSName defined: SYS$NONAME"}));
  EXPECT_EQ(reports[1].first, 1);
  EXPECT_THAT(reports[1].second, HasSubstr("Data class SYS$BAD is left out"));
  // Taking the context down again reports nothing more.
  session_.JSContextDestroy();
  // The teardown goes over the same class list for its clean-up script, so warning about the names
  // there as well would raise the count above 2.
  EXPECT_EQ(velmoran::testing::EngineReports().size(), 2u);
}

// The cases cover a plain return, a resolved promise, a synchronous throw and a rejected promise,
// and both errors must still reach the caller. The last case reads the flag inside the block,
// which proves that the priority was raised at all and that the zero afterwards is not trivial.
TEST_F(SessionStartup, ExecutePriorityBlockLowersTheCounterOnEveryWayOut) {
  Create();
  struct Case {
    const char* call;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"String(executePriorityBlock(() => 7))", "7"},
      {"(async () => String(await executePriorityBlock(async () => 7)))()", "7"},
      {"(() => { try { executePriorityBlock(() => { throw new Error('sync'); }); return 'no error'; }"
       " catch (e) { return e.message; } })()",
       "sync"},
      {"(async () => { try { await executePriorityBlock(async () => { throw new Error('async'); });"
       " return 'no error'; } catch (e) { return e.message; } })()",
       "async"},
      {"(() => { let during; executePriorityBlock(() => { during = velmoran.jsHighPriority; }); return String(during); })()",
       "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Text(c.call), c.expected);
    // All cases share one context, so the counter is checked after each; a missed decrement is
    // then reported under the call that caused it.
    EXPECT_EQ(Text("String(standIn.highPriority)"), "0");
  }
}

TEST_F(SessionStartup, GlobalFunctionsAndHttpResponse) {
  Create();
  // Only the key 'a{0}b' has a translation, so the template tags pass only if they turn each
  // substitution into a numbered placeholder before the lookup. For localize with 5, the key
  // 'a{0}b' gives '<{0}>', which is filled in to '<5>'.
  Text("standIn.translate = (key) => key === 'a{0}b' ? '<{0}>' : 'unknown: ' + key; ''");
  struct Case {
    const char* expression;
    const char* expected;
  };
  // Header names match without regard to case, the first match wins and an absent one gives ''.
  // The '$&' value must be inserted literally, though String.replace treats it as a pattern. In
  // performLocalization the key 'x{0}y{1}z' comes back with '|{1}{0}' appended; only the first
  // occurrence of each placeholder is filled, giving 'x1y2z|{1}{0}'. The for-in case shows that
  // the added first() is not enumerable on arrays. A class's all is made once per instance: the
  // same object on repeated reads, but not shared between two instances.
  const std::vector<Case> cases = {
      {"new HTTPResponse({'Content-Type': 'text/plain'}, null).header('content-type')", "text/plain"},
      {"new HTTPResponse({'X-A': '1', 'x-a': '2'}, null).header('X-a')", "1"},
      {"new HTTPResponse({'Content-Type': 'text/plain'}, null).header('accept')", ""},
      {"localize`a${5}b`", "<5>"},
      {"i18n`a${'$&'}b`", "<$&>"},
      {"performLocalization({ __: (k) => k + '|{1}{0}' }, ['x', 'y', 'z'], 1, 2)", "x1y2z|{1}{0}"},
      {"String([].first()) + [3, 4].first()", "undefined3"},
      {"confirm('q') + prompt('p', 'd') + toastNotify('t', 'x')", "confirm:qprompt:p:dtoast:t:x"},
      {"(alert('hi'), standIn.alerts.join())", "hi"},
      {"[...new Storages('s1', 's2')].join() + [...new UINavigationNodes()].length", "s1,s20"},
      {"(() => { const keys = []; for (const k in [1]) keys.push(k); return keys.join(); })()", "0"},
      {"String(Object.isSealed(new __Query()))", "false"},
      {"(() => { const c = new __Class(); class R extends __Record { static dataClass = c; }"
       " const q = new __Query().joinLeft(R), j = c.joinFull(c); return [q[0], q[1] === c, j[0], j[1] === c].join(); })()",
       "joinLeft,true,joinFull,true"},
      {"(() => { try { new __Class().join('x'); return 'no error'; } catch (e) { return 'refused'; } })()", "refused"},
      {"new __Class().all === new __Class().all ? 'shared' : 'own'", "own"},
      {"(() => { const c = new __Class(); return String(c.all === c.all) + c.all.fieldName; })()", "trueAll"},
      {"(() => { class G extends __Grantee {} const g = new G(); g.name = 'bob'; g.label = 'Bob';"
       " const h = new G(); h.name = 'amy'; h.label = ''; return g.displayName + '|' + h.displayName; })()",
       "bob (Bob) |amy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Text("String(" + std::string(c.expression) + ")"), c.expected);
  }
}

TEST_F(SessionStartup, ApplicationsFindTheirDescriptionAndRunOnTheServer) {
  Create();
  Text("standIn.serverAnswer = (id, name, args, wait) => args === 'plain' ? 'not json' :"
       " JSON.stringify({ id, name, args, wait }); ''");
  // Both entries describe the same class. The expected values come from the second, so the later
  // description wins.
  Text("__App.__descs.push({ __class: 'Report', __id: 'old', __name: 'R0', __label: 'L0', __desc: 'D0' },"
       " { __class: 'Report', __id: 'r1', __name: 'R', __label: 'L', __desc: 'D' }); ''");
  // Each Text call is a separate evaluation; putting the class on globalThis keeps it reachable
  // from the later ones.
  Text("class Report extends __App {} globalThis.Report = Report; ''");
  EXPECT_EQ(Text("JSON.stringify(new Report({ a: 1 }).set)"),
            R"([[0,"r1",258],[1,"R",258],[2,"L",258],[3,"D",258]])");
  EXPECT_EQ(Text("String(new Report({ a: 1 }).args.a)"), "1");
  // Object arguments travel as JSON text, hence the escaped quotes inside args, and wait is true
  // when it is left out.
  EXPECT_EQ(Text("JSON.stringify(Report.runOnServer({ b: 2 }))"),
            R"({"id":"r1","name":"R","args":"{\"b\":2}","wait":true})");
  // A string is sent as it stands, and an answer that is not JSON is returned as raw text instead
  // of raising a parse error.
  EXPECT_EQ(Text("Report.runOnServer('plain', false)"), "not json");
  // A String object has typeof 'object', yet must be sent as s; serialising it like other objects
  // would send it with quotes.
  EXPECT_EQ(Text("(async () => (await Report.runOnServerAsync(new String('s'), false)).args)()"), "s");
  // The empty object is pushed first to show that instances picks by class: it is skipped, so the
  // report is at index 0 and the length is 1.
  EXPECT_EQ(Text("(() => { const r = new Report(); __app.__instances.push({}, r); return String(Report.instances[0] === r)"
                 " + Report.instances.length; })()"),
            "true1");
}

TEST_F(SessionStartup, DeveloperModeHandlesFailingClassesAndOtherwiseFails) {
  AddClass("SYS$ONE", "One");
  AddClass("SYS$TWO", "Two");
  WriteFile(dir_ + "/One.mjs", ClassModule("One", "throw new Error('init broke');"));
  WriteFile(dir_ + "/Two.mjs", ClassModule("Two"));
  // Developer mode: the failed initialisation is shown, the next class still starts.
  session_.developer = true;
  Create();
  EXPECT_EQ(Text("standIn.log.join()"), "load One,load Two,load Container,init One,init Two");
  EXPECT_THAT(Text("standIn.errors.join()"), HasSubstr("Data class One initialization failed!\r\n\r\nError: init broke"));
  EXPECT_THAT(Text("standIn.alerts.join()"), HasSubstr("Data class One initialization failed!"));
  // Queries are sealed in developer mode only, so there a script cannot add a property that the
  // query does not have.
  EXPECT_EQ(Text("String(Object.isSealed(new __Query()))"), "true");
  session_.JSContextDestroy();
  // Otherwise the start-up fails with the script's error.
  session_.developer = false;
  EXPECT_THROW(Create(), Exception);
}

TEST_F(SessionStartup, DeveloperModeLoadsAFailingClassModuleAgainInSafeMode) {
  AddClass("SYS$ONE", "One");
  // The module fails unless the host is in safe mode.
  WriteFile(dir_ + "/One.mjs",
            "if (!Velmoran.safeMode) throw new Error('unsafe');\n" + ClassModule("One"));
  // The throw stands ahead of the class text, so the first load exports nothing. One can be a
  // function only if the module was evaluated again with safeMode on, and the last check shows
  // that the flag stays on afterwards.
  session_.developer = true;
  Create();
  EXPECT_THAT(Text("standIn.logged.join()"),
              HasSubstr("Data class One script is invalid and will not be loaded!\r\n\r\nError: unsafe"));
  EXPECT_EQ(Text("[typeof One, String(Velmoran.safeMode)].join()"), "function,true");
}

TEST_F(SessionStartup, OnlyDeveloperModeExtendsTheTypeDeclarationFile) {
  AddClass("SYS$ONE", "One");
  WriteFile(dir_ + "/One.mjs", ClassModule("One"));
  const std::string file = TypesFilePath(Environment().CacheRootDir());
  // The file lies in the cache directory shared by the whole run, and other developer-mode tests
  // extend it too. Without the removal, the check that it does not exist could fail because of
  // them; remove() accepts a file that is not there.
  std::filesystem::remove(file);
  Create();
  EXPECT_FALSE(std::filesystem::exists(file));
  session_.JSContextDestroy();
  session_.developer = true;
  Create();
  const std::string text = ReadFile(file);
  for (const char* part : {"declare class AttributeKind", "declare class __Field extends __field {",
                           "  header(key: string): string;", "declare function schedulerCheck(): void;",
                           "declare var velmoran: typeof Velmoran;", "declare class Signer extends App {}", "One"}) {
    EXPECT_THAT(text, HasSubstr(part));
  }
  // The declarations are appended in script order, so the global functions stand before the
  // aliases.
  EXPECT_LT(text.find("declare function schedulerCheck(): void;"), text.find("declare var velmoran"));
  std::filesystem::remove(file);
}

// The declarations are read by the script authors' compiler: everything at the top is
// ambient, nothing ambient has a body, modifier or initializer it may not have, and the
// member descriptions are whole.
TEST(SessionStartupTexts, DeclarationsStayAmbient) {
  std::string declarations;
  StartupClassesBaseScript(true, declarations, {});
  // Cuts off what precedes the first start-up class, so the strict checks below apply from there
  // on. If that class were missing, substr would throw on npos and the test would fail instead of
  // checking nothing.
  const std::string ours = declarations.substr(declarations.find("declare class __Class"));
  for (const std::string& text : {ours, StartupAliasesDeclarations()}) {
    for (const char* bad : {"\nclass ", "async ", "= true", ": Array"}) EXPECT_THAT(text, Not(HasSubstr(bad)));
  }
  // The declarations are an output parameter that is filled in developer mode only; the marker
  // text shows that the call leaves it untouched otherwise.
  std::string notDeveloper = "unchanged";
  const std::string script = StartupClassesBaseScript(false, notDeveloper, {});
  EXPECT_EQ(notDeveloper, "unchanged");
  EXPECT_THAT(script, Not(HasSubstr("Object.seal")));
  // Each description has to start with its own member's name and an opening parenthesis, which
  // catches an entry filed under the wrong key.
  for (const auto& [member, desc] : StartupQueryDescriptions()) {
    EXPECT_EQ(desc.rfind(member + "(", 0), 0u) << desc;
    EXPECT_EQ(std::count(desc.begin(), desc.end(), '\''), 0) << desc;
    EXPECT_THAT(desc, HasSubstr("): __Query"));
  }
  // The query has all the join members plus two of its own, so a join added to one table but not
  // to the other breaks this count.
  EXPECT_EQ(StartupQueryDescriptions().size(), StartupJoinDescriptions().size() + 2);
}

// The classes the session names (those whose declaration promises an iterator) are given
// the array iterator where they have none.
TEST(SessionStartupTexts, TheClassesThatPromiseAnIteratorAreGivenOne) {
  std::string unused;
  const std::string script = StartupClassesBaseScript(false, unused, {"Notes", "AttributeValues"});
  // The classes are read as properties of globalThis, so a name that is not defined yields
  // undefined, where a bare identifier would raise a ReferenceError.
  EXPECT_THAT(script, HasSubstr(R"(for (const c of [globalThis["Notes"], globalThis["AttributeValues"]]))"));
  // Array.prototype.values is generic: it walks length and the numeric indexes, so it also serves
  // objects that are not arrays.
  EXPECT_THAT(script, HasSubstr("c.prototype[Symbol.iterator] = Array.prototype.values;"));
}

TEST(SessionTypesFile, AFileThatStaysLockedIsReportedNotRaised) {
  velmoran::testing::TempDir dir;
  const std::string root = dir.path() + "/";
  std::filesystem::create_directories(root + "@types/velmoran");
  // An empty result means success; any other text is the message to report.
  EXPECT_EQ(AppendToTypesFile(root, "a\n"), "");
  EXPECT_EQ(AppendToTypesFile(root, "b\n"), "");
  EXPECT_EQ(ReadFile(TypesFilePath(root)), "a\nb\n");
  // A flock lock belongs to the open file description, so holding it through this separate
  // descriptor blocks the append even within the same process.
  const int fd = ::open(TypesFilePath(root).c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_THAT(AppendToTypesFile(root, "c\n", 30), HasSubstr("types.d.ts"));
  ::close(fd);
  // Closing the descriptor has released the lock, and the unchanged text shows that the refused
  // append wrote nothing, not even part of its line.
  EXPECT_EQ(ReadFile(TypesFilePath(root)), "a\nb\n");
}

}  // namespace
