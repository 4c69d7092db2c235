// The script class `__app`: its members and declarations, construction of generic and
// runnable applications, the record's properties, the icon and base setters, launching
// instances, running on the server, and the event members with close's promise.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app_instance_fixture.h"
#include "client/application/app/application_cache.h"
#include "client/application/app/applications.h"
#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_templates.h"
#include "client/marshalling/script_calls.h"
#include "client/records/list/data_records_array.h"
#include "client/script_api/apps/app_js.h"
#include "client/script_api/records/records_js.h"
#include "common/base/date_time.h"
#include "common/base/var_utils.h"
#include "script_class_rows.h"
#include "support/test_icons.h"

namespace velmoran::testing {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The record array that __app.__instances answers.
[[maybe_unused]] const bool kRegistered =
    AddAppEngineRegistration([](Tv8Engine* engine) { RegisterScriptClassRows(*engine, {"__record_array"}); });

// Scripts leave their objects in globalThis (app, other, settled, calls) while the C++ side holds
// the same native record through a RefPtr, so a test can act on one side and check on the other.
// Demo() has to run before a script that mentions app, and a second Demo() replaces the first as
// app.
class AppClass : public AppInstanceTest {
protected:
  // A runnable instance of a class derived in script, kept as globalThis.app.
  RefPtr<TApplication> Demo() { return Construct("globalThis.app = new (class Demo extends __app {})()"); }
  // Calls the script function (source) with the native object as its one argument.
  template <class T>
  std::string CallWith(const std::string& source, const RefPtr<T>& obj) {
    // The source has to evaluate to a function, hence the arrow functions at the callers. Passing
    // the object as an argument reaches records that have no global name in the script. The answer
    // is converted to std::string, so the callers' functions return strings.
    return Eval<RefPtr<Tv8Function>>(source)->template Call<std::string, RefPtr<T>>(obj);
  }
  // Waits until the script has set globalThis.settled and answers it.
  std::string Settled() {
    // undefined marks "still pending", so a promise that fulfils with undefined would never count
    // as settled here. Code under Noting therefore has to yield a real value. When the wait fails,
    // the test is marked as failed and the text "undefined" is returned.
    EXPECT_TRUE(PumpUntil([&] { return Eval<bool>("globalThis.settled !== undefined"); }));
    // String() lets one helper serve booleans and texts alike: a promise of the boolean true is
    // compared as "true".
    return Eval<std::string>("String(globalThis.settled)");
  }
  // The script text that notes how the promise settles in globalThis.settled.
  static std::string Noting(const std::string& promise) {
    // The reset comes first, otherwise a second use in the same test would read the outcome of the
    // previous promise. A rejection becomes a text starting with "rejected: ", which tells it from
    // a fulfilled value. The closing true makes the script's own value a boolean for Eval<bool>
    // instead of the promise.
    return "globalThis.settled = undefined; (" + promise +
           ").then(v => { globalThis.settled = v; }, e => { globalThis.settled = 'rejected: ' + e.message; }); true";
  }
};

// The lists are compared as whole vectors, so the order of the members counts as much as their
// names and declarations. Adding, removing or moving a member of __app means changing the matching
// list here.
TEST_F(AppClass, MembersComeInOrderWithTheirDeclarations) {
  TClassTemplate* app = session().ScriptHost().JSEngine()->GetClass("__app");
  ASSERT_NE(app, nullptr);
  ASSERT_NE(app->Parent(), nullptr);
  EXPECT_EQ(app->Parent()->Name(), "__record");
  EXPECT_EQ(app->Constructor()->Desc(), "");
  // Each pair is a member's name and its declaration, compared character by character: the
  // spelling pauseDebuger and the blank after "any" in event's text are part of the expectation.
  // An empty second half means that the member is registered without a declaration.
  EXPECT_EQ(Members(app->Functions()),
            (Pairs{{"newInstance", "newInstance(args: AppArguments, pauseDebuger?: boolean | false ): App"},
                   {"newInstanceAsync",
                    "newInstanceAsync( args: AppArguments, pauseDebuger?: boolean | false ): Promise<App>"},
                   {"onServerMessage", ""},
                   {"onNotification", ""},
                   {"event", "event( name: string, handler: ()=>any ): any "},
                   {"activate", "activate( handler: (e: AppEvent)=> any ): any"},
                   {"close", "close( handler: (e: AppCloseEvent)=> any ): any"},
                   {"click", "click( handler: (e: AppMouseEvent)=> any ): any"},
                   {"dblClick", "dblClick( handler: (e: AppMouseEvent)=> any ): any"},
                   {"doubleClick", "doubleClick( handler: (e: AppMouseEvent)=> any ): any"},
                   {"contextMenu", "contextMenu( handler: (e: AppMouseEvent)=> any ): any"},
                   {"keyDown", "keyDown( handler: (e: AppKeyEvent)=> any ): any"}}));
  // base shows only its getter here, because reading yields an App while assigning also takes a
  // string; the setter's declaration is expected among the type defines below.
  EXPECT_EQ(Members(app->Properties()), (Pairs{{"id", "readonly id: string"},
                                               {"creator", "readonly creator: Grantee"},
                                               {"createdOn", "readonly createdOn: Date"},
                                               {"modifier", "readonly modifier: Grantee"},
                                               {"modifiedOn", "readonly modifiedOn: Date"},
                                               {"owner", "owner: Grantee"},
                                               {"name", "name: string"},
                                               {"className", "readonly className: string"},
                                               {"label", "label: string"},
                                               {"icon", "icon: string"},
                                               {"base", "get base(): App"},
                                               {"children", "readonly children: Apps"},
                                               {"path", "readonly path: string"},
                                               {"views", "readonly views: View[]"},
                                               {"localStorage", "readonly localStorage: LocalStorage"},
                                               {"sessionStorage", "readonly sessionStorage: SessionStorage"}}));
  EXPECT_EQ(Members(app->StaticProperties()), (Pairs{{"__instances", ""}}));
  EXPECT_EQ(Members(app->StaticFunctions()), (Pairs{{"__runOnServer", ""},
                                                    {"__runOnServerAsync", ""},
                                                    {"resetServerAppRunners", "resetServerAppRunners(): any"}}));
  // These are the second forms of members that already carry one declaration: base as a setter,
  // and the event members called without a handler, where close() answers a promise.
  EXPECT_EQ(app->TypeDefines(), (std::vector<std::string>{"set base(b: App | string)", "activate(): void",
                                                          "close(): Promise<any>", "click(): void", "dblClick(): void",
                                                          "doubleClick(): void"}));
  const struct {
    const char* name;
    bool async;
  } statics[] = {{"__runOnServer", false}, {"__runOnServerAsync", true}, {"resetServerAppRunners", false}};
  for (const auto& s : statics) EXPECT_EQ(app->GetStaticFunction(s.name)->Async(), s.async) << s.name;
  // No instance function carries the flag, not even newInstanceAsync, whose declaration promises a
  // Promise<App>. Among the static functions above, __runOnServerAsync does carry it.
  for (const auto& f : app->Functions()) EXPECT_FALSE(f->Async()) << f->Name();
}

// The two scripts differ in the class name alone: a class called App yields a plain record with
// defaults, a class called Demo yields a runnable instance without them.
TEST_F(AppClass, TheGenericClassMakesARecordWithDefaultsAndOthersMakeRunnableInstances) {
  RefPtr<TApplication> generic = Construct("new (class App extends __app {})()");
  ASSERT_NE(generic, nullptr);
  EXPECT_FALSE(generic->IsAppInstance());
  // Size and character set are checked separately; together they demand 32 lowercase hexadecimal
  // digits, without braces or dashes.
  EXPECT_EQ(generic->ID().size(), 32u);
  EXPECT_EQ(generic->ID().find_first_not_of("0123456789abcdef"), std::string::npos) << generic->ID();
  EXPECT_FALSE(IsNoDate(generic->GetCreationDate())) << "default values are set";

  RefPtr<TApplication> demo = Demo();
  ASSERT_NE(demo, nullptr);
  EXPECT_TRUE(demo->IsAppInstance());
  EXPECT_EQ(demo->ID(), "") << "no default values";
  // A date that was never set reaches the script as undefined, not as an invalid Date object.
  EXPECT_EQ(Outcome("app.createdOn"), "undefined");
  EXPECT_EQ(Outcome("app instanceof __app && app instanceof __record"), "true");
}

TEST_F(AppClass, PropertiesReadAndWriteTheRecord) {
  RefPtr<TApplication> app = Demo();
  const std::string id = "7" + std::string(31, '0');  // not a system application's
  // ID and the two dates have no setter in the script, so the test puts them straight into the
  // record's fields by index.
  app->InternalSetValueByIndex(app->IndexOfField("ID"), Variant(id), false);
  // The native value 2024-01-02 03:04:05 is expected back as "2024-01-02T03:04:05.000Z" below: the
  // hours stay the same, so the stored date is taken as UTC and no local offset is applied.
  app->InternalSetValueByIndex(app->IndexOfField("CDAT"), Variant::FromDate(EncodeDateTime(2024, 1, 2, 3, 4, 5, 0)),
                               false);
  app->InternalSetValueByIndex(app->IndexOfField("MDAT"), Variant::FromDate(EncodeDateTime(2025, 6, 7, 8, 9, 10, 0)),
                               false);
  Eval<bool>("app.name = 'Pkg.Sub.Demo'; app.label = 'The demo'; true");
  EXPECT_EQ(app->GetName(), "Pkg.Sub.Demo");
  EXPECT_EQ(app->GetLabel(), "The demo");
  // The expected path comes from AppCacheDir itself, so the table spells out no directory. The
  // children row with === would fail if each read built a new list, since two lists are never
  // identical objects.
  const struct {
    const char* expression;
    std::string expected;
  } cases[] = {
      {"app.id", id},
      {"app.createdOn.toISOString()", "2024-01-02T03:04:05.000Z"},
      {"app.modifiedOn.toISOString()", "2025-06-07T08:09:10.000Z"},
      {"app.name", "Pkg.Sub.Demo"},
      {"app.className", "Demo"},
      {"app.label", "The demo"},
      {"app.path", TApplication::AppCacheDir("", "Pkg.Sub.Demo")},
      {"app.children instanceof __apps", "true"},
      {"app.children.length", "0"},
      {"app.children === app.children", "true"},  // the list is made once
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.expression), c.expected) << c.expression;
  // Read-only: no handler runs, the record keeps its value.
  Eval<bool>("app.id = 'x'; app.className = 'Other'; true");
  // The assignments in the script raise nothing, so the proof is in the record: both values are
  // read natively, where a property merely shadowed in the script would not show.
  EXPECT_EQ(app->ID(), id);
  EXPECT_EQ(app->GetName(), "Pkg.Sub.Demo");
}

// The test runs in two stages on one application: first without an icon list in the session, then
// with one. The order matters, since the first stage expects that even a valid name like Save
// stores nothing.
TEST_F(AppClass, IconTakesANameOrAnIconObject) {
  RefPtr<TApplication> app = Demo();
  app->SetType("A");
  EXPECT_EQ(Outcome("app.icon"), "undefined") << "no icon list, no icon";
  // The comma expression assigns first and then answers the read, so a single Outcome covers an
  // error of the setter as well as the value afterwards.
  EXPECT_EQ(Outcome("(app.icon = 'Save', app.icon)"), "undefined");
  EXPECT_EQ(app->GetIconName(), "");

  // Save is the name the table assigns; application is what the getter falls back on for type A
  // once ICON is empty. Nope is in neither place, which makes it the unknown name.
  session().icons = RefPtr<IIconList>(New<test::TTestIcons>(std::vector<std::string>{"Save", "application"}));
  // The rows run in sequence on the same record. Save is assigned a second time so that the last
  // row starts from a stored name; otherwise the empty string would have nothing to clear.
  const struct {
    const char* assignment;
    const char* stored;  // ICON afterwards
    const char* read;    // app.icon afterwards
  } cases[] = {
      {"app.icon = 'Save'", "Save", "Save"},
      {"app.icon = 'Nope'", "", "application"},  // cleared: the type's default icon shows
      {"app.icon = 'Save'", "Save", "Save"},
      {"app.icon = ''", "", "application"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.assignment);
    Eval<bool>(std::string(c.assignment) + "; true");
    EXPECT_EQ(app->GetIconName(), c.stored);
    EXPECT_EQ(Outcome("app.icon"), c.read);
  }

  const std::string refused =
      "Error: App.Icon property accepts either icon name or Icon object. Icon object is obtained via \"await "
      "Icon.Where().SelectAsync()\" query, or created using \"new Icon()\".";
  // null is refused here, although the base setter below accepts it to clear its value. An icon is
  // cleared with the empty string instead. An application is an object of the wrong class and is
  // refused like a plain one.
  for (const char* value : {"5", "{}", "null", "app"}) EXPECT_EQ(Outcome(std::string("app.icon = ") + value), refused);

  RefPtr<IIcon> icon(New<test::TTestIcon>("Native"));
  // The setter is called directly, because the test icon exists only as a native object and no
  // script expression yields it. Native is not among the names given to the icon list, so the
  // stored name comes from the object and not from a lookup.
  TAppJS::_set_icon(app.get(), Variant::FromInterface(RefPtr<IInterface>(icon.get()), varUnknown));
  EXPECT_EQ(app->GetIconName(), "Native");
  EXPECT_EQ(Outcome("app.icon"), "Native");
}

// BASE holds a name, whatever kind of value was assigned. The test checks first what gets stored,
// then what is refused, and finally that reading turns a stored name back into the application
// object.
TEST_F(AppClass, BaseTakesANameAClassOrAnApplication) {
  RefPtr<TApplication> app = Demo();
  // Each row that clears follows one that stored a name, so a setter that ignored null, '' or
  // undefined would be caught by the value left over. For a class, __desc.__name wins over the
  // class's own name: Bar gives Pkg.Bar, while Foo without __desc gives Foo.
  const struct {
    const char* value;
    std::string stored;  // BASE afterwards ("<null>" for null)
  } cases[] = {
      {"'Other.App'", "Other.App"},
      {"null", "<null>"},
      {"'App'", "App"},
      {"''", "<null>"},
      {"class Foo {}", "Foo"},
      {"class Bar { static __desc = { __name: 'Pkg.Bar' }; }", "Pkg.Bar"},
      {"({ name: 'Plain' })", "Plain"},
      {"undefined", "<null>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The expression ends in 'set', so it answers that text unless the assignment throws, in which
    // case Outcome shows the error.
    EXPECT_EQ(Outcome(std::string("(app.base = ") + c.value + ", 'set')"), "set");
    // The field is read natively: app.base answers an application object, not the stored name, and
    // most of these names have none.
    const Variant base = app->GetValueByName("BASE");
    // The marker keeps null apart from an empty string: assigning '' has to store null, not "".
    EXPECT_EQ(base.IsNull() ? std::string("<null>") : base.AsString(), c.stored);
  }
  // "App" names the generic base class: no application object stands for it.
  EXPECT_EQ(Outcome("(app.base = 'App', app.base)"), "undefined");

  const std::string refused =
      "Error: App.Base property accepts base app name, base app class or base app object. App object is obtained via "
      "\"await App.Where().SelectAsync()\" query, or created using \"new App()\".";
  // Objects need a usable name: {} has none, and a class whose __desc.__name is empty is refused
  // instead of clearing BASE. The AppArguments row shows that being an object of a script class is
  // not enough.
  for (const char* value : {"{}", "class { static __desc = { __name: '' }; }", "5", "new AppArguments()"})
    EXPECT_EQ(Outcome(std::string("app.base = ") + value), refused) << value;

  RefPtr<TApplication> other = Construct("globalThis.other = new (class Other extends __app {})()");
  // The name is set before the assignment because that is what BASE takes over: Pkg.Other, not the
  // script class name Other.
  other->SetName("Pkg.Other");
  // The strict comparison demands the very object that was assigned, not a second application of
  // the same name.
  EXPECT_EQ(Outcome("(app.base = other, app.base === other)"), "true");
  EXPECT_EQ(app->GetBase(), "Pkg.Other");
}

// A record launches the class that its module exports, so the module is written first. The
// instance that comes back belongs to the script class, not to the record it was launched from.
TEST_F(AppClass, NewInstanceLaunchesTheRecordsApplication) {
  // The constructor keeps its argument in this.args, which is how the scripts below see what
  // newInstance handed over.
  WriteAppModule("Demo",
                 "export class Demo extends __app {\n"
                 "  constructor(args) { super(); this.args = args; }\n"
                 "}\n");
  RefPtr<TApplication> record = Record("Demo");
  // The three parts of "Demo:7:true" show that the exported class was constructed, that x = 7
  // arrived in its constructor, and that the result is an __app.
  EXPECT_EQ(CallWith("(rec) => { const a = new AppArguments(); a.x = 7;\n"
                     "  const i = rec.newInstance(a); return i.constructor.name + ':' + i.args.x + ':' + (i instanceof __app); }",
                     record),
            "Demo:7:true");
  // Without arguments the constructor receives undefined, not an empty AppArguments object.
  EXPECT_EQ(CallWith("(rec) => String(rec.newInstance().args)", record), "undefined");

  // The inner then turns the instance into its class name, so the settled value is a plain text.
  // The call only starts the launch; Settled() afterwards pumps until the promise is done.
  Eval<RefPtr<Tv8Function>>(
      "(rec) => { " + Noting("rec.newInstanceAsync(new AppArguments(), false).then(i => i.constructor.name)") +
      "; return true; }")
      ->Call<bool, RefPtr<TApplication>>(record);
  EXPECT_EQ(Settled(), "Demo");

  // Neither script awaits anything, so the message can only be caught if newInstanceAsync throws
  // during the call itself. Were the wrong argument reported through a rejected promise, the
  // answer would be 'made'.
  const struct {
    const char* call;
    const char* message;
  } refused[] = {
      {"rec.newInstance({ x: 1 })", "App.newInstance accepts an AppArguments object as its arguments."},
      {"rec.newInstanceAsync(rec)", "App.newInstanceAsync accepts an AppArguments object as its arguments."},
  };
  for (const auto& r : refused)
    EXPECT_EQ(CallWith(std::string("(rec) => { try { ") + r.call + "; return 'made'; } catch (e) { return e.message; } }",
                       record),
              r.message);

  // A record without main file: the launch's own error reaches the script.
  RefPtr<TApplication> bare = Record("Bare", "A", {});
  EXPECT_EQ(CallWith("(rec) => { try { rec.newInstance(); return 'made'; } catch (e) { return e.message; } }", bare),
            "App Bare either does not have index.mjs file, or user has insufficient rights to access it.");
}

TEST_F(AppClass, RunningOnTheServerPassesTheArgumentsAndAnswersTheResult) {
  // Setting the result also empties the fake server's log of runs, so the list compared below
  // begins with the two calls of this test.
  AppServer().SetAppRunResult("{\"sum\":3}");
  EXPECT_EQ(Outcome("__app.__runOnServer('id1', 'Demo.Hello', '{\"a\":1}', false)"), "{\"sum\":3}");
  Eval<bool>(Noting("__app.__runOnServerAsync('id2', 'Demo.Other', 'text', true)"));
  EXPECT_EQ(Settled(), "{\"sum\":3}");
  // An entry reads ID, name, arguments, languages and wait mode, separated by bars. The doubled
  // bar is the empty languages text, and the last script argument turns into "nowait" for false
  // and "wait" for true.
  EXPECT_EQ(AppServer().AppRuns(),
            (std::vector<std::string>{"id1|Demo.Hello|{\"a\":1}||nowait", "id2|Demo.Other|text||wait"}));

  Eval<bool>("__app.resetServerAppRunners(); true");
  // The log may hold other calls of the session, so the test counts this one instead of comparing
  // the whole list.
  const std::vector<std::string> calls = AppServer().Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ResetAppRunners"), 1);
}

TEST_F(AppClass, EventMembersSetTheHandlersAndAnswerThePreviousOnes) {
  RefPtr<TApplication> app = Demo();
  Eval<bool>("globalThis.f = () => 1; globalThis.g = () => 2; true");
  // dblClick and doubleClick are two members for one event, doubleClick. Each round has to leave
  // its event without a handler, or the second of them would find g where the first call expects
  // undefined.
  const struct {
    const char* member;
    const char* event;
  } setters[] = {{"keyDown", "keyDown"},         {"activate", "activate"}, {"close", "close"},
                 {"click", "click"},             {"dblClick", "doubleClick"}, {"doubleClick", "doubleClick"},
                 {"contextMenu", "contextMenu"}};
  for (const auto& s : setters) {
    SCOPED_TRACE(s.member);
    const std::string m = std::string("app.") + s.member;
    // The first setting has no predecessor and answers undefined; setting g afterwards answers f,
    // which proves that the answer is the replaced handler and not the new one.
    EXPECT_EQ(Outcome(m + "(f)"), "undefined");
    EXPECT_TRUE(app->EventExists(s.event));
    EXPECT_EQ(Outcome(m + "(g) === f"), "true");
    // An explicit undefined passed to event removes the handler, still answers it, and clears the
    // event for the next round.
    EXPECT_EQ(Outcome("app.event('" + std::string(s.event) + "', undefined) === g"), "true");
    EXPECT_FALSE(app->EventExists(s.event));
    // The message names the member that was called, not the event behind it, so dblClick is
    // expected to say App.dblClick.
    EXPECT_EQ(Outcome(m + "(42)"),
              std::string("Error: App.") + s.member + " accepts a function as its handler.");
  }
  // event stores under any name and answers the previous handler.
  EXPECT_EQ(Outcome("app.event('custom', f)"), "undefined");
  EXPECT_EQ(Outcome("app.event('custom', g) === f"), "true");
  EXPECT_EQ(Outcome("app.event('custom', 'text')"), "Error: App.event accepts a function as its handler.");
  // The two that do nothing.
  EXPECT_EQ(Outcome("[app.onServerMessage({}), app.onNotification('x')]"), ",");
}

// Leaving out the handler means different things: the click members drop their handler, whereas
// activate fires the event and keeps it.
TEST_F(AppClass, WithoutHandlerClickRemovesAndActivateFires) {
  RefPtr<TApplication> app = Demo();
  Eval<bool>("globalThis.calls = []; globalThis.f = (e) => { calls.push('activated'); }; true");
  for (const char* member : {"click", "dblClick", "doubleClick"}) {
    SCOPED_TRACE(member);
    const std::string m = std::string("app.") + member;
    Eval<bool>(m + "(f); true");
    EXPECT_EQ(Outcome(m + "()"), "undefined") << "answers nothing, not the previous handler";
    // dblClick has no event of its own, so both double click members are looked up as doubleClick.
    EXPECT_FALSE(app->EventExists(member == std::string("click") ? "click" : "doubleClick"));
  }
  Eval<bool>("app.activate(f); true");
  EXPECT_EQ(Outcome("app.activate()"), "undefined");
  // The handler is given time to run by pumping, since the call itself does not promise that it
  // already has. The joined text equals "activated" only when exactly one call was noted.
  ASSERT_TRUE(PumpUntil([&] { return Eval<std::string>("calls.join()") == "activated"; }));
  EXPECT_TRUE(app->EventExists("activate")) << "firing keeps the handler";
}

// The promise answers true when the application may close and false when a handler cancels; an
// error in the handler rejects it. The "cancels later" row sets cancel after an await, so close
// has to wait for the handler's own promise before it looks at the flag.
TEST_F(AppClass, CloseWithoutHandlerAnswersAPromiseOfTheOutcome) {
  const struct {
    const char* name;
    const char* handler;  // "" for none
    const char* settled;
  } cases[] = {
      {"no handler", "", "true"},
      {"lets close", "() => {}", "true"},
      {"cancels", "(e) => { e.cancel = true; }", "false"},
      {"cancels later", "async (e) => { await null; e.cancel = true; }", "false"},
      {"raises", "() => { throw new Error('close failed'); }", "rejected: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new application for each row keeps the handler of the previous row from taking part.
    RefPtr<TApplication> app = Demo();
    if (*c.handler) Eval<bool>(std::string("app.close(") + c.handler + "); true");
    Eval<bool>(Noting("app.close()"));
    const std::string settled = Settled();
    // Only the beginning is compared, because the raising row gives just "rejected: "; its message
    // is searched for separately and may have more text around it.
    EXPECT_EQ(settled.substr(0, std::string(c.settled).size()), c.settled);
    if (std::string(c.name) == "raises") {
      EXPECT_NE(settled.find("close failed"), std::string::npos) << settled;
    }
  }
}

TEST_F(AppClass, CloseWaitsForTheTopMostViews) {
  RefPtr<TApplication> app = Demo();
  std::vector<std::string> asked;
  // The view notes its name in asked when it is asked to close, but finishes only when the test
  // calls Report().
  RefPtr<TTestView> view(New<TTestView>(app.get(), "A", &asked, TTestView::TMode::closesLater));
  Eval<bool>(Noting("app.close()"));
  // The rounds give a promise that settles too early the chance to do so; without them the check
  // for "still pending" would prove nothing. The list with a single A also shows that the view is
  // not asked again in each round.
  for (int i = 0; i < 5; ++i) Pump();
  EXPECT_EQ(asked, std::vector<std::string>{"A"});
  EXPECT_TRUE(Eval<bool>("globalThis.settled === undefined")) << "pending while the view has not closed";
  view->Report();
  EXPECT_EQ(Settled(), "true");
}


// The running instances of the session as a record array, hidden from enumeration.
TEST_F(AppClass, InstancesListsTheRunningInstances) {
  EXPECT_EQ(Outcome("__app.__instances.length"), "0");
  RefPtr<TApplication> demo = Demo();
  RefPtr<TApplication> other = Construct("globalThis.other = new (class Other extends __app {})()");
  // Instances are listed under an application name. The two names differ so that one group can be
  // cleared later while the other stays.
  ApplicationInstances(&session().ScriptHost(), "Demo").Add(demo.get());
  ApplicationInstances(&session().ScriptHost(), "Other").Add(other.get());
  // The row with map and filter reads both indexes and counts the known objects, so it leaves open
  // in which order the instances come.
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"__app.__instances.length", "2"},
      {"__app.__instances instanceof __record_array", "true"},
      {"[0, 1].map(i => __app.__instances[i]).filter(a => a === app || a === other).length", "2"},
      {"Object.keys(__app).includes('__instances')", "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.expression), c.expected) << c.expression;
  // Clearing one name takes away only its own instance, hence the length of 1. The last Clear
  // leaves no instance of this test in the list.
  ApplicationInstances(&session().ScriptHost(), "Other").Clear();
  EXPECT_EQ(Outcome("__app.__instances.length"), "1");
  ApplicationInstances(&session().ScriptHost(), "Demo").Clear();
}

// The owner takes a grantee or nothing; anything else is refused before the record changes.
TEST_F(AppClass, TheOwnerRefusesWhatIsNotAGrantee) {
  RefPtr<TApplication> app = Demo();
  for (const char* value : {"5", "'demo'", "{}"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(Outcome(std::string("app.owner = ") + value), "Error: App.owner accepts a Grantee object.");
  }
  // One check after all three refusals is enough, since a single write to the record would leave
  // it marked as modified.
  EXPECT_FALSE(app->IsModified());
}

}  // namespace
}  // namespace velmoran::testing
