// The script classes `__apps` (a list of application records read by index) and Command (a
// command built from a descriptor, whose properties read the command).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app_instance_fixture.h"
#include "client/application/app/applications.h"
#include "client/binding/templates/class_template.h"
#include "client/records/classes/data_class.h"
#include "client/script_text/js_class_declarations.h"
#include "client/binding/templates/member_templates.h"
#include "client/marshalling/script_calls.h"
#include "support/test_icons.h"

namespace velmoran::testing {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

using AppsAndCommands = AppInstanceTest;

// Pins what scripts see of `__apps`: its parent class, its type declarations, its one indexed
// accessor, and the data class that a list made without arguments takes from the session.
TEST_F(AppsAndCommands, AppsIsAnAppListOfTheRecordedClass) {
  TClassTemplate* apps = session().ScriptHost().JSEngine()->GetClass("__apps");
  ASSERT_NE(apps, nullptr);
  ASSERT_NE(apps->Parent(), nullptr);
  EXPECT_EQ(apps->Parent()->Name(), "__records");
  // The expected text comes from the same generator, called with "App" and the two recursive
  // methods. A change in the generator's wording therefore passes, while another item type or
  // another set of extra methods fails.
  EXPECT_EQ(apps->TypeDefines(),
            JSGenerate_ClassArrayManipulationMethodsTypeDefines("App", {"findRecursive", "forEachRecursive"}));
  EXPECT_EQ(apps->IndexedProperties().size(), 1u);

  RefPtr<TApplications> list = Eval<RefPtr<TApplications>>("new __apps()");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->DataClass(), session().AppClass());
  EXPECT_EQ(list->Count(), 0);
  // A script subclass still runs through the native constructor and keeps `__records` on its
  // prototype chain.
  EXPECT_EQ(Outcome("new (class Mine extends __apps {})() instanceof __records"), "true");
}

TEST_F(AppsAndCommands, AppsWithoutTheRecordedClassIsRefused) {
  // This reference keeps the class alive after the list has dropped it, so the same object can be
  // appended again below.
  RefPtr<TDataClass> apps(session().AppClass());
  session().RecordGateway().GetDataClasses()->RemoveClass(apps.get());
  // The outcome is kept as text and the class is put back before anything is checked, so the last
  // expectation runs against a session that has its class again.
  const std::string outcome = Outcome("new __apps()");
  session().RecordGateway().GetDataClasses()->AppendClass(apps.get());
  // rfind with position 0 tests for a prefix: it answers 0 only if the outcome starts with this
  // message, and whatever follows is ignored. The message itself must match letter for letter.
  EXPECT_EQ(outcome.rfind("Error: Cannot create SYS$APP record object because Data Class cannot be found. Data Class "
                          "index is incorect. Please, check JavaScript generation.!",
                          0),
            0u)
      << outcome;
  EXPECT_EQ(Outcome("new __apps().length"), "0") << "the class is back at its position";
}

TEST_F(AppsAndCommands, AppsReadsRecordsByIndexOnly) {
  // Storing the list on globalThis makes the native pointer and the script's `list` one object, so
  // records inserted natively show up in the expressions below.
  RefPtr<TApplications> list = Eval<RefPtr<TApplications>>("globalThis.list = new __apps()");
  for (const char* name : {"First", "Second"}) {
    RefPtr<TApplication> app = Record(name);
    // Inserting at Count() appends: "First" goes to index 0 and "Second" to index 1, the order the
    // cases rely on.
    list->Insert(list->Count(), app.get(), false, false);
  }
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"list.length", "2"},
      {"list[0].name", "First"},
      {"list[1].name", "Second"},
      {"list[1] instanceof __app", "true"},
      {"list[-1]", "undefined"},
      {"list[2]", "undefined"},
  };
  // With two records, 2 is the first index past the end and gives undefined instead of an error.
  // In JavaScript -1 is no array index but an ordinary property name, so that row covers a
  // different kind of lookup.
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.expression), c.expected) << c.expression;
  // No indexed write: the list keeps its records.
  Eval<bool>("list[0] = list[1]; list[2] = list[1]; true");
  // Had the writes taken effect, the count would be 3 or the name at index 0 would be "Second".
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Get(0)->GetName(), "First");
}

TEST_F(AppsAndCommands, CommandMembersAndDeclarations) {
  TClassTemplate* command = session().ScriptHost().JSEngine()->GetClass("Command");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->Parent(), nullptr);
  EXPECT_EQ(command->Constructor()->Desc(), "constructor( dict: CommandIntf )");
  // The comparison is ordered, so adding, moving or retyping a property needs a change here. The
  // descriptor's `command` and `commands` are not among the script properties.
  EXPECT_EQ(Members(command->Properties()), (Pairs{{"group", "group: string"},
                                                   {"label", "label: string | (()=>string)"},
                                                   {"shortcut", "shortcut: string"},
                                                   {"icon", "icon: string"},
                                                   {"visible", "visible: boolean | (()=>boolean)"},
                                                   {"enabled", "enabled: boolean | (()=>boolean)"},
                                                   {"checked", "checked: boolean | (()=>boolean)"}}));
  EXPECT_TRUE(command->Functions().empty());
}

TEST_F(AppsAndCommands, CommandPropertiesReadTheDescriptor) {
  // The icon list holds only "Disk", which is why that name resolves while 'Missing' at the end of
  // the test reads as no icon.
  session().icons = RefPtr<IIconList>(New<test::TTestIcons>(std::vector<std::string>{"Disk"}));
  Eval<bool>("globalThis.n = 0;\n"
             "globalThis.cmd = new Command({ group: 'File', label: () => 'Save ' + (++n), shortcut: 'Ctrl+S',\n"
             "  icon: 'Disk', command() {}, visible: false, enabled: () => n > 2, checked: true }); true");
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"cmd.group", "File"},
      {"cmd.label", "Save 2"},  // the label function runs once when built and once per read
      {"cmd.label", "Save 3"},
      {"cmd.shortcut", "Ctrl+S"},
      {"cmd.icon", "Disk"},
      {"cmd.visible", "false"},
      {"cmd.enabled", "true"},
      {"cmd.checked", "true"},
      {"cmd instanceof Command", "true"},
  };
  // The order of the rows matters because each label read raises n. Building leaves n at 1, and
  // the two label reads make it 2 and 3. `enabled` is evaluated when it is read, so n > 2 is true
  // by then; placed above the label rows it would be false.
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.expression), c.expected) << c.expression;
  // No setters: no handler runs, the command keeps its values.
  Eval<bool>("cmd.group = 'Edit'; cmd.visible = true; true");
  RefPtr<TCommand> native = Eval<RefPtr<TCommand>>("cmd");
  EXPECT_EQ(native->Group(), "File");
  EXPECT_FALSE(native->IsVisible());

  // Defaults, and an icon the session does not have.
  Eval<bool>("globalThis.bare = new Command({ icon: 'Missing' }); true");
  // An array turned into text writes null, undefined and empty strings alike as nothing. The four
  // leading commas therefore mean that group, label, shortcut and icon are blank, without telling
  // which kind of blank.
  EXPECT_EQ(Outcome("[bare.group, bare.label, bare.shortcut, bare.icon, bare.visible, bare.enabled, bare.checked]"),
            ",,,,true,true,false");
}

TEST_F(AppsAndCommands, CommandConstructionRefusesWhatIsNoDescriptor) {
  const std::string noDescriptor = "Error: Command accepts a command descriptor object: new Command({ label, command, ... }).";
  // The last row carries a valid `command` so that the refusal it sees is the one for `commands`.
  // A descriptor without a label may omit the function: `{ icon: 'Missing' }` and `{}` are built
  // in the neighbouring tests.
  const struct {
    const char* expression;
    std::string expected;
  } cases[] = {
      {"new Command()", noDescriptor},
      {"new Command(5)", noDescriptor},
      {"new Command('Save')", noDescriptor},
      {"new Command(null)", noDescriptor},
      {"new Command({ label: 'Save' })", "Error: Command.command property must be a function!"},
      {"new Command({ label: 'Save', command() {}, commands: () => [] })",
       "Error: Command.commands property cannot be a function!"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.expression), c.expected) << c.expression;
}

// A Command given to the constructor is the result itself.
TEST_F(AppsAndCommands, ACommandMadeFromACommandIsThatCommand) {
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"new Command({ label: 'a', command() {} }).label", "a"},
      {"(() => { const c = new Command({ label: 'a', command() {} }); return new Command(c) === c; })()", "true"},
      {"new Command(new Command({ label: 'a', group: 'g', command() {} })).group", "g"},
      {"(() => { const c = new Command({}); class Mine extends Command {} return new Mine(c) === c; })()", "true"},
  };
  // In the last row the object returned by the base constructor replaces `this` in the subclass as
  // well, so `new Mine(c)` is c itself and gains nothing from Mine.
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.expression), c.expected) << c.expression;
}

TEST_F(AppsAndCommands, CommandsMadeInScriptAreTheApplicationsCommands) {
  // The getter mixes a finished Command with a plain descriptor. `made` is created first because
  // the getter refers to it by its global name whenever it runs.
  RefPtr<TApplication> app = Construct(
      "globalThis.made = new Command({ label: 'Run', command() {} });\n"
      "globalThis.app = new (class Demo extends __app {\n"
      "  get commands() { return [made, { label: 'Plain', command() {} }]; }\n"
      "})()");
  const TCommandArray commands = app->InstanceCommands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0]->Label(), "Run");
  // Compares object identity, not content: an equal copy of the command would fail here.
  EXPECT_EQ(commands[0]->_obj(), Eval<RefPtr<TCommand>>("made").get()) << "the script's command itself";
  EXPECT_EQ(commands[1]->Label(), "Plain");
}

}  // namespace
}  // namespace velmoran::testing
