// Launching application instances from their records, the launch snippets, compiling,
// running, the members of an instance and the commands of an application.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_instance_fixture.h"
#include "client/application/app/application_arguments.h"
#include "client/application/app/application_cache.h"
#include "client/application/commands/record_commands.h"
#include "client/binding/engine/script_error.h"
#include "client/marshalling/script_calls.h"
#include "client/records/classes/data_class.h"
#include "client/records/contracts/access_denied.h"
#include "common/base/base_error.h"

namespace velmoran::testing {
namespace {

// The module of "Demo": an application class that notes what happens to it.
constexpr const char* kDemoModule = R"JS(
export class Demo extends __app {
  constructor(args) {
    super();
    this.mode = args?.mode;
    globalThis.constructed = (globalThis.constructed ?? 0) + 1;
  }
  run() { globalThis.ran = true; return 'ran'; }
  twice(v) { return v * 2; }
  get label2() { return 'second'; }
}
)JS";

// The tests take an application from its record to a running instance: they write a script module,
// make a record for it, launch, compile or ask for commands, and compare what the script left in
// globalThis with the module requests of the session. Where only the instance matters, Construct()
// builds it straight from a class expression. Failure() turns an exception into text so that table
// cases can compare it, and Global() lets a test wait for a trace that the script leaves later.
class ApplicationLaunch : public AppInstanceTest {
protected:
  // The message of the exception that the call raises ("" when none).
  template <class Call>
  static std::string Failure(Call&& call) {
    // Exceptions not derived from std::exception pass through to the test.
    try {
      call();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  // A missing property of globalThis reads as undefined and raises nothing, so this can be polled
  // before the script has run.
  bool Global(const std::string& name) { return Eval<bool>("globalThis." + name + " !== undefined"); }
};

TEST_F(ApplicationLaunch, SnippetsNameTheClassAndTheModule) {
  struct Case {
    const char* name;
    const char* launch;
    const char* compile;
    const char* commands;
  };
  // The class is the part after the last dot, while the module specifier keeps the whole name:
  // "Tools.Office.Notes" imports "velmoran:Tools.Office.Notes" and takes Notes from it.
  const Case cases[] = {
      {"Demo", "async(args)=>{\n  const {Demo} = await import(\"velmoran:Demo\");\n  return new Demo(args);\n}",
       "(async ()=>{ const {Demo} = await import(\"velmoran:Demo\"); return Demo; })()",
       "(async ()=>{ const {Demo} = await import(\"velmoran:Demo\"); return Demo?.commands; })()"},
      {"Tools.Office.Notes",
       "async(args)=>{\n  const {Notes} = await import(\"velmoran:Tools.Office.Notes\");\n  return new Notes(args);\n}",
       "(async ()=>{ const {Notes} = await import(\"velmoran:Tools.Office.Notes\"); return Notes; })()",
       "(async ()=>{ const {Notes} = await import(\"velmoran:Tools.Office.Notes\"); return Notes?.commands; })()"},
      // Quotes, backslashes and line breaks of NAME stay inside the specifier.
      {"Bad\"Dir\\x\ny.Demo",
       "async(args)=>{\n  const {Demo} = await import(\"velmoran:Bad\\\"Dir\\\\x\\ny.Demo\");\n"
       "  return new Demo(args);\n}",
       "(async ()=>{ const {Demo} = await import(\"velmoran:Bad\\\"Dir\\\\x\\ny.Demo\"); return Demo; })()",
       "(async ()=>{ const {Demo} = await import(\"velmoran:Bad\\\"Dir\\\\x\\ny.Demo\"); return Demo?.commands; })()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TApplication> app = Record(c.name);
    // The launch text is a function still to be called with the arguments; the other two call
    // themselves and evaluate to a promise.
    EXPECT_EQ(app->LaunchFunctionText(), c.launch);
    EXPECT_EQ(app->CompileExpressionText(), c.compile);
    // A module that does not export the class leaves the variable undefined, and `?.` then gives
    // undefined instead of an error.
    EXPECT_EQ(app->CommandsExpressionText(), c.commands);
  }
  // The escaped launch function is still one function.
  EXPECT_NE(Eval<RefPtr<Tv8Function>>(Record("Bad\"Dir\\x\ny.Demo")->LaunchFunctionText()), nullptr);
}

TEST_F(ApplicationLaunch, AClassNameThatIsNoIdentifierIsRefusedAndNothingEvaluated) {
  // The class name stands in the snippet as bare code, outside any quotes, so escaping cannot help
  // as it does for the specifier. The names fail by a hyphen, by being empty after the dot, by a
  // leading digit and by carrying statements of their own.
  for (const std::string name : {"Tools.My-App", "Tools.", "Tools.1st", "Tools.Demo;globalThis.hit=1;//",
                                 "Tools.Demo} = globalThis; globalThis.hit = 1; const {x"}) {
    SCOPED_TRACE(name);
    RefPtr<TApplication> app = Record(name);
    // The three text methods share one signature, so a member pointer can run the same check over
    // them.
    for (auto text : {&TApplication::LaunchFunctionText, &TApplication::CompileExpressionText,
                      &TApplication::CommandsExpressionText}) {
      const std::string message = Failure([&] { ((*app).*text)(); });
      EXPECT_NE(message.find("is not a script identifier"), std::string::npos) << message;
    }
    // The callers of these texts must refuse as well, and before any file is retrieved.
    EXPECT_ANY_THROW(app->NewAppInstance(nullptr, false));
    EXPECT_ANY_THROW(app->NewAppInstanceAsync(nullptr, false));
    EXPECT_ANY_THROW(app->Commands());
    EXPECT_ANY_THROW(app->Compile());
    EXPECT_TRUE(retrieved.empty());
  }
  EXPECT_TRUE(session().ModuleRequests().empty());
  // Two of the names would set `hit` if their text were ever evaluated.
  EXPECT_FALSE(Global("hit"));
}

TEST_F(ApplicationLaunch, NewAppInstanceConstructsTheApplicationClassOfTheRecord) {
  WriteAppModule("Demo", kDemoModule);
  RefPtr<TApplication> record = Record("Demo");
  // The pair travels through the launch function into the constructor, which copies args.mode to
  // this.mode; Get("mode") reads it back below.
  RefPtr<TApplicationArguments> args(New<TApplicationArguments>(
      &session().ScriptHost(), std::vector<std::pair<std::string, std::string>>{{"mode", "fast"}}));
  RefPtr<IApplication> launched = record->NewAppInstance(args.get(), false);
  auto* instance = dynamic_cast<TApplication*>(launched.get());
  ASSERT_NE(instance, nullptr);
  // Launching builds a new object; the record only describes what to launch.
  EXPECT_NE(instance, record.get());
  EXPECT_TRUE(instance->IsAppInstance());
  EXPECT_EQ(instance->Get("mode").AsString(), "fast");
  EXPECT_EQ(Eval<int32_t>("globalThis.constructed"), 1);
  // The cache entry holds the record that was launched, not the new instance. The cast gives both
  // sides the same pointer type.
  EXPECT_EQ(ApplicationCache(&session().ScriptHost(), "Demo")->Application.get(), static_cast<IApplication*>(record.get()));
  EXPECT_EQ(session().ModuleRequests(), std::vector<std::string>{"velmoran:Demo"});
}

TEST_F(ApplicationLaunch, ARecordWithoutMainFileLaunchesNothing) {
  // The second list has an index.mjs, but only inside lib; a main file counts only in the top
  // folder.
  for (const std::vector<std::string>& files : {std::vector<std::string>{}, {"readme.txt", "lib/index.mjs"}}) {
    SCOPED_TRACE(files.size());
    // The module itself exists, so the refusal can come only from the file list of the record.
    WriteAppModule("Tools.Demo", kDemoModule);
    RefPtr<TApplication> record = Record("Tools.Demo", "A", files);
    EXPECT_EQ(Failure([&] { record->NewAppInstance(nullptr, false); }),
              "App Tools.Demo either does not have index.mjs file, or user has insufficient rights to access it.");
    // The record is entered into the cache even though the launch fails.
    EXPECT_EQ(ApplicationCache(&session().ScriptHost(), "Tools.Demo")->Application.get(), static_cast<IApplication*>(record.get()));
    const std::string async = Failure([&] { record->NewAppInstanceAsync(nullptr, false); });
    // rfind with position 0 matches only at the start, so this compares the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(async.rfind("App Tools.Demo does not have index.(m)js file", 0), 0u) << async;
    // The asynchronous launch raises at once as a failed assertion; no promise is made that could
    // be rejected.
    EXPECT_THROW(record->NewAppInstanceAsync(nullptr, false), EAssertionFailed);
  }
  EXPECT_TRUE(session().ModuleRequests().empty());
}

TEST_F(ApplicationLaunch, ALaunchSnippetThatGivesNoFunctionLaunchesNothing) {
  class TNoFunction : public TApplication {
  public:
    using TApplication::TApplication;
    // The text evaluates without an error but to a number. Its first statement leaves a mark, so
    // the test can tell "evaluated" from "never tried".
    std::string LaunchFunctionText() override { return "globalThis.evaluated = true; 42"; }
  };
  RefPtr<TNoFunction> record(New<TNoFunction>(&session().CachesAndSettings(), session().AppClass(), static_cast<IRecordList*>(nullptr)));
  // This record does not come from Record(), so its name and its access to rights are set by hand.
  record->SetName("Demo");
  record->SetDisableSecurity(true);
  Record("Demo");  // gives "Demo" its main file
  // The flag asks to pause for a debugger; with false, the empty report list below would prove
  // nothing.
  EXPECT_EQ(record->NewAppInstance(nullptr, true), nullptr);
  EXPECT_TRUE(record->NewAppInstanceAsync(nullptr, true).IsEmpty());
  EXPECT_TRUE(Global("evaluated"));
  EXPECT_TRUE(AppReports().empty()) << "no debugger wait without a function";
}

TEST_F(ApplicationLaunch, PausingForAnAbsentDebuggerReportsAndStillLaunches) {
  WriteAppModule("Demo", kDemoModule);
  // No debugger client is there to answer, so the wait is cancelled, and that must not stop the
  // launch.
  RefPtr<IApplication> instance = Record("Demo")->NewAppInstance(nullptr, true);
  EXPECT_NE(instance, nullptr);
  EXPECT_EQ(AppReports(), (std::vector<std::pair<int32_t, std::string>>{{0, "Waiting for debugger client canceled."}}));
}

TEST_F(ApplicationLaunch, NewAppInstanceAsyncAnswersAPromiseOfTheInstance) {
  WriteAppModule("Demo", kDemoModule);
  const Variant promise = Record("Demo")->NewAppInstanceAsync(nullptr, false);
  // The import inside the launch function is asynchronous, so the call can only hand out a
  // promise.
  ASSERT_EQ(promise.Type(), varJsPromise);
  // The instance is parked in globalThis because the callback of then() runs later and the test
  // has to poll for it.
  RefPtr<Tv8Function> keep = Eval<RefPtr<Tv8Function>>("(p) => p.then(app => { globalThis.launched = app; })");
  keep->Call<Variant, Variant>(promise);
  ASSERT_TRUE(PumpUntil([&] { return Global("launched"); }));
  RefPtr<TApplication> instance = Eval<RefPtr<TApplication>>("globalThis.launched");
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(instance->IsAppInstance());
  EXPECT_EQ(Eval<std::string>("globalThis.launched.constructor.name"), "Demo");
}

TEST_F(ApplicationLaunch, CompileRetrievesTheFilesAndImportsTheModule) {
  // The assignment stands at module level and runs on import, without any instance being made.
  WriteAppModule("Demo", "globalThis.imported = true;\nexport class Demo extends __app {}\n");
  // Four files make five rows, as the two files under lib share one folder row.
  RefPtr<TApplication> record = Record("Demo", "A", {"index.mjs", "lib/util.mjs", "lib/x.mjs", "style.css"});
  record->Compile();
  // The rows of sub-folders too, each folder before its rows.
  EXPECT_EQ(retrieved, (std::vector<std::string>{"index.mjs", "lib", "lib/util.mjs", "lib/x.mjs", "style.css"}));
  // Compile() takes no callback and returns before the import is done, so the mark of the module
  // is polled.
  ASSERT_TRUE(PumpUntil([&] { return Global("imported"); }));
  EXPECT_EQ(session().ModuleRequests(), std::vector<std::string>{"velmoran:Demo"});
}

TEST_F(ApplicationLaunch, AGenericApplicationObjectCannotRun) {
  // The class has both a `run` method and an `ide` getter, so the refusals below cannot come from
  // missing members.
  RefPtr<TApplication> generic = Construct(
      "globalThis.App = class App extends __app { run() { globalThis.ran = true; } get ide() { return this; } };\n"
      "new App()");
  ASSERT_NE(generic, nullptr);
  EXPECT_FALSE(generic->IsAppInstance());
  // The name reappears at the end of the expected message, in "new Tools.Notes()".
  generic->SetName("Tools.Notes");
  const std::string expected =
      "Cannot run a generic App instance (you normally get by querying App data class).\r\n"
      "To obtain a runnable application object, call genericAppInstance.New() or simply crate a new object using "
      "new Tools.Notes().";
  TOutcome outcome;
  EXPECT_EQ(Failure([&] { generic->Run(outcome.Value(), outcome.Error()); }), expected);
  EXPECT_EQ(Failure([&] { generic->IDE(); }), expected);
  // The refusal is raised to the caller; the error callback is left alone.
  EXPECT_FALSE(outcome.Reported());
  EXPECT_FALSE(Global("ran"));
  // Asking for instance commands fails as an assertion instead, and only the start of its message
  // is compared.
  const std::string assertion = Failure([&] { generic->InstanceCommands(); });
  EXPECT_EQ(assertion.rfind("Assertion failure", 0), 0u) << assertion;
}

TEST_F(ApplicationLaunch, RunNeedsTheExecuteRight) {
  RefPtr<TApplication> instance = Launch("Demo", kDemoModule);
  ASSERT_NE(instance, nullptr);
  // New records hold every right, the application class of the session too; stored ones
  // hold what the user was granted: nothing here.
  TDataClass* appClass = session().AppClass();
  // The application class belongs to the session, so its status is kept here and put back after
  // the check.
  const TRecordStatus classStatus = appClass->Status();
  // Both the class and the instance lose their rights, so neither can lend the execute right to
  // the other.
  for (TDataRecord* record : {static_cast<TDataRecord*>(appClass), static_cast<TDataRecord*>(instance.get())}) {
    record->SetStatus(usUnmodified);
    record->ResetSecurity();
  }
  TOutcome outcome;
  // EXPECT rather than ASSERT matters here: a failure must not return from the test before the
  // class is restored below.
  EXPECT_THROW(instance->Run(outcome.Value(), outcome.Error()), EAccessDenied);
  appClass->SetStatus(classStatus);
  appClass->ResetSecurity();
  EXPECT_FALSE(outcome.Reported());
  EXPECT_FALSE(Global("ran"));
}

TEST_F(ApplicationLaunch, RunReportsWhatTheRunMethodGives) {
  struct Case {
    const char* name;
    const char* run;
    std::vector<std::string> values;
    const char* error;  // part of the one error message; null: none
  };
  const Case cases[] = {
      {"a value", "run() { return 'done'; }", {"done"}, nullptr},
      {"a promise", "async run() { await null; return 'later'; }", {"later"}, nullptr},
      {"no value", "run() {}", {"<none>"}, nullptr},
      {"a throw", "run() { throw new Error('run failed'); }", {}, "run failed"},
      {"a rejection", "async run() { await null; throw new Error('run rejected'); }", {}, "run rejected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TApplication> instance =
        Construct(std::string("globalThis.instance = new (class Demo extends __app { ") + c.run + " })()");
    ASSERT_NE(instance, nullptr);
    // With the checks off, only the result of `run` can decide the outcome.
    instance->SetDisableSecurity(true);
    TOutcome outcome;
    instance->Run(outcome.Value(), outcome.Error());
    // The direct cases may have reported already; the wait is there for the two async ones.
    ASSERT_TRUE(PumpUntil([&] { return outcome.Reported(); }));
    EXPECT_EQ(outcome.values, c.values);
    if (c.error) {
      ASSERT_EQ(outcome.errors.size(), 1u);
      EXPECT_NE(outcome.errors[0].find(c.error), std::string::npos) << outcome.errors[0];
    } else {
      EXPECT_TRUE(outcome.errors.empty());
    }
  }
}

TEST_F(ApplicationLaunch, MembersOfTheInstanceAreCalledAndRead) {
  RefPtr<TApplication> instance = Launch("Demo", kDemoModule);
  ASSERT_NE(instance, nullptr);
  // Arguments are passed as a list in the order of the parameters; 21 doubled gives 42.
  EXPECT_EQ(instance->Call("twice", {Variant(int32_t{21})}).AsInteger(), 42);
  EXPECT_EQ(instance->Get("label2").AsString(), "second");
  // A property that does not exist reads as an empty value, not as an error.
  EXPECT_TRUE(instance->Get("missing").IsEmpty());

  // The getter makes the Ide on first use and keeps it in globalThis, so the test can later ask
  // for the very same object.
  RefPtr<TApplication> withIde =
      Construct("globalThis.Ide = class Ide extends __app {};\n"
                "globalThis.withIde = new (class Demo extends __app {\n"
                "  get ide() { return globalThis.ide || (globalThis.ide = new Ide()); }\n"
                "})()");
  RefPtr<IApplication> ide = withIde->IDE();
  ASSERT_NE(ide, nullptr);
  // This compares identity, not content: IDE() must hand out the object that the getter stored.
  // Both sides are taken as IApplication pointers so that the addresses can be compared.
  EXPECT_EQ(static_cast<IApplication*>(Eval<RefPtr<TApplication>>("globalThis.ide").get()), ide.get());
}

TEST_F(ApplicationLaunch, MakeStrongAndWeakSwitchTheScriptHandle) {
  RefPtr<TApplication> instance = Launch("Demo", kDemoModule);
  ASSERT_NE(instance, nullptr);
  // The count at the start is not assumed to be zero, so the checks are relative to it.
  const int32_t before = instance->js_strong_counter();
  instance->MakeStrong();
  EXPECT_EQ(instance->js_strong_counter(), before + 1);
  // The handle is counted, so one MakeWeak() takes back one MakeStrong() and the calls have to be
  // balanced.
  instance->MakeWeak();
  EXPECT_EQ(instance->js_strong_counter(), before);
}

TEST_F(ApplicationLaunch, CommandsOfTheApplicationClass) {
  struct Case {
    const char* name;
    const char* type;
    const char* statics;  // the static members of Demo
    std::vector<std::string> labels;
    const char* error;  // the error message; null: none
    bool evaluated;
  };
  // The refused types get this valid command too, so their empty result can come only from the
  // type and not from a class without commands.
  const char* const kOpen = "static commands = [{ label: 'Open', command() {} }];";
  const char* const kNotArray =
      "commans handler must return array of { Label: <text>, Icon: <icon>, Command: <function> } objects.";
  // Only types "A" and "C" have their module evaluated; for the rest an empty list is answered
  // without an import.
  const Case cases[] = {
      {"two descriptors", "A", "static commands = [{ label: 'Open', command() {} }, { label: 'Print', command() {} }];",
       {"Open", "Print"}, nullptr, true},
      {"a folder application", "C", kOpen, {"Open"}, nullptr, true},
      {"none declared", "A", "", {}, nullptr, true},
      {"a promise is awaited by the expression", "A", "static get commands() { return Promise.resolve([]); }", {},
       nullptr, true},
      {"not an array", "A", "static commands = 42;", {}, kNotArray, true},
      {"a web application", "W", kOpen, {}, nullptr, false},
      {"a module", "M", kOpen, {}, nullptr, false},
      {"a control", "U", kOpen, {}, nullptr, false},
      {"a control template", "T", kOpen, {}, nullptr, false},
      {"a dialog", "D", kOpen, {}, nullptr, false},
      {"an application template", "P", kOpen, {}, nullptr, false},
      {"a template", "F", kOpen, {}, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A module name per case: a module is imported once per context.
    const std::string name = "Case" + std::to_string(&c - cases) + ".Demo";
    // The pointer difference is the index of the case, giving Case0.Demo, Case1.Demo and so on,
    // while the exported class is called Demo throughout.
    WriteAppModule(name, std::string("export class Demo extends __app { ") + c.statics + " }\n");
    RefPtr<TApplication> record = Record(name, c.type);
    std::vector<std::string> labels;
    const std::string message = Failure([&] {
      for (const RefPtr<ICommand>& command : record->Commands()) labels.push_back(command->Label());
    });
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(message, c.error ? c.error : "");
    // The cache entry is filled for the refused types as well.
    EXPECT_EQ(ApplicationCache(&session().ScriptHost(), name)->Application.get(), static_cast<IApplication*>(record.get()));
    const std::vector<std::string> requests = session().ModuleRequests();
    // Requests pile up over the rounds, so only the newest one is compared: for a refused type it
    // still names an earlier case. The check for empty guards back().
    EXPECT_EQ(!requests.empty() && requests.back() == "velmoran:" + name, c.evaluated);
  }
  // Without main file nothing is evaluated either.
  WriteAppModule("NoMain.Demo", std::string("export class Demo extends __app { ") + kOpen + " }\n");
  EXPECT_TRUE(Record("NoMain.Demo", "A", {"readme.txt"})->Commands().empty());
  // Case4, the "not an array" case, is the last one evaluated. Neither the refused types after it
  // nor the record without a main file added a request.
  EXPECT_EQ(session().ModuleRequests().back(), "velmoran:Case4.Demo");
}

TEST_F(ApplicationLaunch, InstanceCommandsOfARunningInstance) {
  struct Case {
    const char* name;
    const char* member;  // the instance's commands
    std::vector<std::string> labels;
    const char* error;
  };
  // A promise is refused here, unlike in the commands of the class, where the async snippet awaits
  // it. An instance without the member gives an empty list and no error.
  const Case cases[] = {
      {"one descriptor", "get commands() { return [{ label: 'Refresh', command() {} }]; }", {"Refresh"}, nullptr},
      {"none", "", {}, nullptr},
      {"a promise", "get commands() { return Promise.resolve([]); }", {},
       "commands handler cannot return a promise."},
      {"not an array", "get commands() { return 'x'; }", {},
       "commans handler must return array of { Label: <text>, Icon: <icon>, Command: <function> } objects."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TApplication> instance =
        Construct(std::string("globalThis.instance = new (class Demo extends __app { ") + c.member + " })()");
    std::vector<std::string> labels;
    const std::string message = Failure([&] {
      // The commands are converted before the loop starts, so a failure leaves `labels` empty.
      for (const RefPtr<ICommand>& command : instance->InstanceCommands()) labels.push_back(command->Label());
    });
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(message, c.error ? c.error : "");
  }
}

// A record's commands and file commands are what its script object's "commands" and
// "fileCommands" answer, owned by the record; its editor is its script method "edit".
TEST_F(ApplicationLaunch, ARecordsCommandsAndEditorComeFromItsScriptObject) {
  RefPtr<TApplication> record = Construct(
      "globalThis.record = new (class Demo extends __app {\n"
      "  get commands() { return [{ label: 'Open', command() {} }, { label: 'Mail', command() {} }]; }\n"
      "  get fileCommands() { return [{ label: () => 'Sign ' + this.constructor.name, command() {} }]; }\n"
      "  edit() { globalThis.edited = (globalThis.edited ?? 0) + 1; return true; }\n"
      "})()");
  ASSERT_NE(record, nullptr);
  std::vector<std::string> labels;
  for (const RefPtr<ICommand>& command : RecordCommands(record.get())) labels.push_back(command->Label());
  EXPECT_EQ(labels, (std::vector<std::string>{"Open", "Mail"}));
  labels.clear();
  // A label may also be a function; here it gives 'Sign ' plus the class name, hence "Sign Demo".
  for (const RefPtr<ICommand>& command : RecordFileCommands(record.get())) labels.push_back(command->Label());
  EXPECT_EQ(labels, std::vector<std::string>{"Sign Demo"}) << "the label function runs with the record as this";
  // A null record is allowed and has no commands.
  EXPECT_TRUE(RecordCommands(nullptr).empty());

  record->ShowEditor(nullptr, nullptr);
  // The counter would show 2 if the editor were opened twice by one call.
  EXPECT_EQ(Eval<int32_t>("globalThis.edited"), 1);

  // Without the members: no commands, and the editor's absence is the script's error.
  RefPtr<TApplication> plain = Construct("new (class Plain extends __app {})()");
  EXPECT_TRUE(RecordCommands(plain.get()).empty());
  EXPECT_TRUE(RecordFileCommands(plain.get()).empty());
  // Only the presence of a message is checked, as its wording belongs to the script engine.
  EXPECT_NE(Failure([&] { plain->ShowEditor(nullptr, nullptr); }), "");
}

}  // namespace
}  // namespace velmoran::testing
