// Commands built from script descriptors in a context of the process's session: the
// descriptor's members and their errors, the functions called with the owner, sub-commands,
// command arrays, moving a command to another owner, running the action and letting go of
// the functions a command holds.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

#include "app_engine_fixture.h"
#include "client/application/commands/command.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_calls.h"
#include "client/session/lists/icon_interface.h"
#include "client/session/roles/script_host_objects.h"
#include "common/base/live_script_contexts.h"
#include "common/base/script_context_link.h"
#include "platform/ascii_text.h"

using namespace velmoran;
using velmoran::testing::AppDir;
using velmoran::testing::AppSession;
using ::testing::HasSubstr;

namespace {

// Compared character for character with the message that is raised, so any change of its wording,
// spelling included, has to be made in both places.
const char* const kNotAnArray =
    "commans handler must return array of { Label: <text>, Icon: <icon>, Command: <function> } objects.";

class TIcon : public TInterfacedObject, public virtual IIcon {
public:
  explicit TIcon(std::string name) : fName(std::move(name)) {}
  std::string Name() override { return fName; }
  std::string Format() override { return "png"; }
  Variant IconData() override { return {}; }

private:
  std::string fName;
};

// The session's icons: "Save" and "Open".
class TIcons : public TInterfacedObject, public virtual IIconList {
public:
  // The search ignores case, but the icon found carries the list's spelling: "save" and "SAVE"
  // both give an icon named "Save". A name outside the list gives nullptr, and each hit is a new
  // object, so icons are to be compared by name and not by address.
  RefPtr<IIcon> GetByName(const std::string& name) override {
    for (const char* known : {"Save", "Open"})
      if (AsciiSameText(name, known)) return RefPtr<IIcon>(New<TIcon>(known));
    return nullptr;
  }
  std::vector<std::string> Names() override { return {"Save", "Open"}; }
};

// What the engine was asked to switch, in order: the handle and whether to weak.
struct TSwitch {
  // Serves as an identity: the tests compare it with other handles and never follow it, so it may
  // outlast the script value it came from.
  void* handle;
  uint8_t weak;
};
// Global because the link that fills it belongs to the fixture while the tests read and clear it
// directly. A test clears it between phases so that the indices start at 0 again.
std::vector<TSwitch> g_switches;

// While it lives it stands in a context's place among the live contexts: it notes every
// switch in g_switches and passes everything on to the context.
class TNotedSwitches : private IScriptContextLink {
public:
  // The initialisers read the context's live entry before the body enters this object under the
  // same id. In the reverse order fLive.link would be this object itself, and each forwarded call
  // would recurse without end.
  explicit TNotedSwitches(const Tv8Context* context) : fContext(context), fLive(TLiveScriptContexts::Find(context)) {
    TLiveScriptContexts::Enter(fContext, fLive.id, this);
  }
  // The real link goes back only if the entry still names this object. Once the context has left
  // the list or another link has taken the place, putting the old one back would overwrite newer
  // state.
  ~TNotedSwitches() {
    if (TLiveScriptContexts::Link(fContext, fLive.id) == this) TLiveScriptContexts::Enter(fContext, fLive.id, fLive.link);
  }
  // The list of live contexts holds this object's address. A copy would never have been entered
  // there itself, so copying is ruled out.
  TNotedSwitches(const TNotedSwitches&) = delete;
  TNotedSwitches& operator=(const TNotedSwitches&) = delete;

private:
  TSessionBase* CurrentSession() const noexcept override { return fLive.link->CurrentSession(); }
  void SwitchInstance(Tv8Object* obj, bool strong) noexcept override {
    // Noted before it is passed on, so the handle is the one the object had when the switch was
    // asked for. The flag is turned round here: strong true is stored as weak 0, strong false as
    // weak 1.
    g_switches.push_back({obj->js_instance(), static_cast<uint8_t>(strong ? 0 : 1)});
    fLive.link->SwitchInstance(obj, strong);
  }
  void SealInstance(Tv8Object* obj) noexcept override { fLive.link->SealInstance(obj); }
  Variant GetMember(Tv8Object* obj, const std::string& name) override { return fLive.link->GetMember(obj, name); }
  void SetMember(Tv8Object* obj, const std::string& name, const Variant& value) override {
    fLive.link->SetMember(obj, name, value);
  }
  bool FunctionMember(Tv8Object* obj, const std::string& name) override {
    return fLive.link->FunctionMember(obj, name);
  }

  const Tv8Context* fContext;
  // The entry as it was before this object took its place: its id finds the entry again and its
  // link receives the forwarded calls.
  TLiveScriptContext fLive;
};

class Command : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test gets its own context, so globals such as owner, other and depth do not carry over
    // from one test to the next.
    session_.JSContextCreate(false);
    // The object is both a script global and a native handle. Descriptor functions can therefore
    // test `o === owner`, while the tests compare Owner() with the same object's pointer.
    owner_ = Script<Tv8JsObject>("globalThis.owner = { tag: 'owner', count: 0 }");
  }
  void TearDown() override {
    // The order matters: the noting link is taken out while the context is still live, then the
    // script handle is released, and the context goes last. The icons are reset because the
    // session outlives the test.
    fNoted.reset();
    session_.icons = nullptr;
    owner_ = nullptr;
    session_.JSContextDestroy();
  }

  template <class T>
  RefPtr<T> Script(const std::string& source) {
    // The parentheses make the source an expression; without them a descriptor such as "{ label:
    // 'Save' }" would be read as a block with a label statement.
    RefPtr<T> value = session_.ScriptHost().JSEval<RefPtr<T>>(AppDir() + "/command.js", "(" + source + ")");
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. A failed
    // evaluation is reported with its source and the null handle goes back to the caller.
    EXPECT_TRUE(value) << source;
    return value;
  }
  Variant Value(const std::string& source) {
    return session_.ScriptHost().JSEval<Variant>(AppDir() + "/command.js", "(" + source + ")");
  }
  std::string Text(const std::string& source) {
    // Not wrapped in parentheses, unlike the two helpers above, so whole statements can run. The
    // last expression is the result, which is why calls made for their effect end in `''`.
    return session_.ScriptHost().JSEval<std::string>(AppDir() + "/command.js", source);
  }
  RefPtr<TCommand> Make(const std::string& descriptor, Tv8Object* owner) {
    RefPtr<Tv8JsObject> script = Script<Tv8JsObject>(descriptor);
    // The descriptor's handle is released when this returns, so a command that is used later lives
    // on what it took from the descriptor while it was built.
    return RefPtr<TCommand>(New<TCommand>(&session_.RecordGateway(), owner, script.get()));
  }
  RefPtr<TCommand> Make(const std::string& descriptor) { return Make(descriptor, owner_.get()); }
  // The message with which building the command fails; empty when it is built.
  std::string Refusal(const std::string& descriptor) {
    try {
      // The command is dropped at once. Building and letting go both happen inside this call,
      // which the tests that count switches rely on.
      Make(descriptor);
      return {};
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  // From now on every strong and weak switch of a script value is noted.
  void NoteSwitches() {
    g_switches.clear();
    // emplace destroys an earlier link first, which puts the real one back, so the new link never
    // wraps an old one.
    fNoted.emplace(session_.ScriptHost().JSContext());
  }
  void Pump() { session_.JSContextProcessMessages(true); }

  velmoran::testing::TAppEngineRoles& session_ = AppSession();
  RefPtr<Tv8JsObject> owner_;
  std::optional<TNotedSwitches> fNoted;
};

}  // namespace

TEST_F(Command, TextsOfTheDescriptor) {
  // Has to be in place before the commands are built and asked for their icons.
  session_.icons = RefPtr<IIconList>(New<TIcons>());
  struct Case {
    const char* descriptor;
    const char* group;
    const char* label;
    const char* shortcut;
    const char* icon_name;
    const char* icon;  // the session's icon found, "" for none
  };
  // In the last case `this.tag + (o === owner)` gives "owner" + true, thus "ownertrue". The other
  // functions there are arrow functions, which have no `this` of their own, so they reach the
  // owner through the argument.
  const Case cases[] = {
      {"{}", "", "", "", "", ""},
      {"{ group: 'File', label: 'Save', shortcut: 'Ctrl+S', icon: 'save', command() {} }", "File", "Save", "Ctrl+S",
       "save", "Save"},
      {"{ label: 7, icon: 'nothing', command() {} }", "", "7", "", "nothing", ""},
      // Functions of the texts get the owner as `this` and as their argument.
      {"{ group: function (o) { return this.tag + (o === owner); }, shortcut: (o) => o.tag + '+K',"
       " icon: () => 'OPEN', label: (o) => 'for ' + o.tag, command() {} }",
       "ownertrue", "for owner", "owner+K", "OPEN", "Open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    RefPtr<TCommand> command = Make(c.descriptor);
    EXPECT_EQ(command->Group(), c.group);
    EXPECT_EQ(command->Label(), c.label);
    EXPECT_EQ(command->Shortcut(), c.shortcut);
    // IconName keeps the descriptor's spelling while the icon has the list's: 'OPEN' stays "OPEN"
    // but finds "Open". 'nothing' keeps its name and finds no icon.
    EXPECT_EQ(command->IconName(), c.icon_name);
    RefPtr<IIcon> icon = command->Icon();
    EXPECT_EQ(icon ? icon->Name() : std::string(), c.icon);
    EXPECT_EQ(command->Owner(), owner_.get());
    EXPECT_EQ(command->js_session(), &session_.RecordGateway());
  }
  // Without the session's icon list there is no icon, the name stays.
  session_.icons = nullptr;
  RefPtr<TCommand> command = Make("{ icon: 'Save' }");
  EXPECT_EQ(command->Icon(), nullptr);
  EXPECT_EQ(command->IconName(), "Save");
}

TEST_F(Command, TheLabelFunctionIsAskedAgainOnEveryRead) {
  // count starts at 0: building raises it to 1, the two reads to 2 and 3. The final check of 3
  // shows that nothing else called the function.
  RefPtr<TCommand> command = Make("{ label: (o) => 'call ' + (++o.count), command() {} }");
  EXPECT_EQ(command->Label(), "call 2") << "building the command asked for the first text";
  EXPECT_EQ(command->Label(), "call 3");
  EXPECT_EQ(Text("String(owner.count)"), "3");
}

TEST_F(Command, StatesFixedOrAskedOfTheOwner) {
  struct Case {
    const char* descriptor;
    bool visible, enabled, checked;
  };
  // Numbers convert, 0 to false and 1 to true. Null, undefined and the empty text count as not
  // given and leave the defaults: visible and enabled true, checked false. A checked function that
  // returns undefined likewise gives false.
  const Case cases[] = {
      {"{}", true, true, false},
      {"{ visible: false }", false, true, false},
      {"{ enabled: false, checked: true }", true, false, true},
      {"{ visible: 0, enabled: 1, checked: 1 }", false, true, true},
      {"{ visible: null, enabled: undefined, checked: null }", true, true, false},
      {"{ visible: '', checked: '' }", true, true, false},
      // Functions decide, with the owner as `this` and as their argument.
      {"{ visible(o) { return this === owner && o === owner; }, enabled: () => false, checked: () => undefined }",
       true, false, false},
      {"{ visible: () => 0, enabled: () => 1, checked(o) { return this.tag === o.tag; } }", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    RefPtr<TCommand> command = Make(c.descriptor);
    EXPECT_EQ(command->IsVisible(), c.visible);
    EXPECT_EQ(command->IsEnabled(), c.enabled);
    EXPECT_EQ(command->IsChecked(), c.checked);
  }
  // A state function is asked on every request.
  RefPtr<TCommand> command = Make("{ enabled: (o) => ++o.count % 2 === 1 }");
  // count goes 1, 2, 3, so the answers are true, false, true. Unlike the label function, this one
  // is not called while the command is built; one call there would turn the sequence round.
  EXPECT_TRUE(command->IsEnabled());
  EXPECT_FALSE(command->IsEnabled());
  EXPECT_TRUE(command->IsEnabled());
  // Without an owner the functions run with the global object and no argument.
  RefPtr<TCommand> unowned = Make("{ visible(o) { return this === globalThis && o === undefined; } }", nullptr);
  EXPECT_TRUE(unowned->IsVisible());
}

TEST_F(Command, DescriptorErrors) {
  const std::string must_be_function = "Command.command property must be a function!";
  const std::string no_function = "Command.commands property cannot be a function!";
  struct Case {
    const char* descriptor;
    std::string refusal;  // empty: the command is built
  };
  // The rule behind these cases: a command with a label needs a function as its action or at least
  // one sub-command, so `commands: []` does not help. A label function is judged by the text it
  // returns: 'Save' needs an action, '' does not. A function as commands is refused even when the
  // label is empty.
  const Case cases[] = {
      {"{ label: 'Save' }", must_be_function},
      {"{ label: 'Save', command: 'save()' }", must_be_function},
      {"{ label: 'Save', commands: [] }", must_be_function},
      {"{ label: () => 'Save' }", must_be_function},
      {"{ label: 'Save', commands: () => [] }", no_function},
      {"{ label: '', commands: function () { return []; } }", no_function},
      {"{ label: 'Save', commands: 'Open' }", kNotAnArray},
      {"{ label: 'Save', commands: { label: 'Open', command() {} } }", kNotAnArray},
      // A sub-command's own error.
      {"{ label: 'File', commands: [{ label: 'Open' }] }", must_be_function},
      // A separator or group header: no label, no action.
      {"{}", ""},
      {"{ label: '' }", ""},
      {"{ label: () => '', group: 'Edit' }", ""},
      {"{ label: 'File', commands: [{ label: 'Open', command() {} }] }", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    EXPECT_EQ(Refusal(c.descriptor), c.refusal);
  }
  // Errors of the descriptor's functions come through as they are.
  EXPECT_THAT(Refusal("{ label() { throw new Error('no label'); } }"), HasSubstr("no label"));
  EXPECT_THROW(Make("{ enabled: () => { throw new Error('no state'); } }")->IsEnabled(), Tv8Exception);
  // A state that is no Boolean is refused with its conversion error.
  EXPECT_FALSE(Refusal("{ visible: 'maybe' }").empty());
}

TEST_F(Command, SubCommandsBelongToTheSameOwner) {
  // Five elements of different kinds: two plain commands, a number, null, and a group without a
  // label that has a sub-command of its own.
  RefPtr<TCommand> command = Make(
      "{ label: 'File', commands: [{ label: 'Open', command() {} }, { label: (o) => o.tag, command() {} }, 5, null,"
      " { commands: [{ label: 'Deep', command() {} }] }] }");
  EXPECT_EQ(command->Label(), "File");
  const TCommandArray items = command->Commands();
  // The size is asserted because the lines below index into the array. What is no command keeps
  // its place, so the items line up with the script's elements.
  ASSERT_EQ(items.size(), 5u);
  ASSERT_TRUE(items[0]);
  EXPECT_EQ(items[0]->Label(), "Open");
  ASSERT_TRUE(items[1]);
  EXPECT_EQ(items[1]->Label(), "owner");
  EXPECT_EQ(items[2], nullptr) << "what is no command leaves a nil item";
  EXPECT_EQ(items[3], nullptr);
  ASSERT_TRUE(items[4]);
  ASSERT_EQ(items[4]->Commands().size(), 1u);
  EXPECT_EQ(items[4]->Commands()[0]->Label(), "Deep");
  // The items are handed out through an interface, hence the cast to reach Owner(). Two levels
  // down it is still the owner given to the top command.
  EXPECT_EQ(dynamic_cast<TCommand*>(items[4]->Commands()[0].get())->Owner(), owner_.get());
}

TEST_F(Command, CommandArrays) {
  struct Case {
    const char* name;
    Variant value;
    size_t count;
  };
  // In every case that yields items the first is a command labelled 'A' and the last is something
  // else, so the loop below can check both ends alike.
  const std::vector<Case> cases = {
      {"unassigned", Variant(), 0},
      {"null", Variant::Null(), 0},
      {"empty text", Variant(std::string()), 0},
      {"script array", Value("[{ label: 'A', command() {} }, { label: 'B', command() {} }, 'C']"), 3},
      {"empty script array", Value("[]"), 0},
      {"array handle",
       Variant::FromInterface(RefPtr<IInterface>(Script<TV8Array>("[{ label: 'A', command() {} }, 1]").get()),
                              varJsArray),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TCommandArray items = TCommand::FromArray(&session_.RecordGateway(), owner_.get(), c.value);
    ASSERT_EQ(items.size(), c.count);
    if (c.count > 0) {
      ASSERT_TRUE(items[0]);
      EXPECT_EQ(items[0]->Label(), "A");
      EXPECT_EQ(items.back(), nullptr);
    }
  }
  struct Refused {
    const char* name;
    Variant value;
  };
  // An empty text passes above as no commands, but any other text is refused, and so is a single
  // descriptor outside an array.
  const std::vector<Refused> refused = {
      {"script object", Value("({ label: 'A', command() {} })")},
      {"function", Value("(() => [])")},
      {"text", Variant(std::string("A"))},
      {"number", Variant(3)},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    try {
      TCommand::FromArray(&session_.RecordGateway(), owner_.get(), c.value);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), kNotAnArray);
      EXPECT_THAT(e.Message(), ::testing::StartsWith("commans handler must return array of"));
    }
  }
}

TEST_F(Command, FromMovesANativeCommandToTheNewOwner) {
  RefPtr<Tv8JsObject> other = Script<Tv8JsObject>("globalThis.other = { tag: 'other' }");
  // Depends on the tag, so the same function answers false for the first owner and true after the
  // move.
  RefPtr<TCommand> command = Make("{ visible(o) { return this === o && o.tag === 'other'; } }");
  EXPECT_FALSE(command->IsVisible());

  const Variant native = Variant::FromInterface(RefPtr<IInterface>(static_cast<Tv8Object*>(command.get())));
  RefPtr<TCommand> moved = TCommand::From(&session_.RecordGateway(), other.get(), native);
  EXPECT_EQ(moved.get(), command.get()) << "the same command, not a copy";
  EXPECT_EQ(command->Owner(), other.get());
  EXPECT_TRUE(command->IsVisible()) << "its functions now see the new owner";

  // A script object becomes a new command of that owner; anything else none.
  RefPtr<TCommand> made = TCommand::From(&session_.RecordGateway(), other.get(), Value("({ label: 'New', command() {} })"));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Label(), "New");
  EXPECT_EQ(made->Owner(), other.get());
  // The text "New" equals the label of the command just made, yet a text is not looked up as a
  // name and gives nothing.
  for (const Variant& value : {Variant(), Variant::Null(), Variant(5), Variant(std::string("New"))})
    EXPECT_EQ(TCommand::From(&session_.RecordGateway(), other.get(), value), nullptr);
}

TEST_F(Command, ExecuteReportsTheOutcomeToTheCallbacks) {
  struct Case {
    const char* name;
    const char* descriptor;
    int successes, errors;
    const char* ran;  // what owner.ran says afterwards
  };
  const Case cases[] = {
      {"no action", "{ label: '' }", 0, 0, "undefined"},
      {"no action but sub-commands", "{ label: 'File', commands: [{ label: 'Open', command() {} }] }", 0, 0,
       "undefined"},
      {"action", "{ label: 'Run', command(o) { this.ran = o === owner; return 5; } }", 1, 0, "true"},
      {"throwing action", "{ command(o) { o.ran = 'thrown'; throw new Error('failed'); } }", 0, 1, "thrown"},
      {"asynchronous action", "{ async command(o) { await null; o.ran = 'later'; } }", 1, 0, "later"},
      {"rejected action", "{ async command(o) { await null; o.ran = 'rejected'; throw new Error('failed'); } }", 0,
       1, "rejected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The owner is shared by all the cases, so what an earlier action left in ran has to go first;
    // a case without an action then reads "undefined".
    Text("delete owner.ran; ''");
    RefPtr<TCommand> command = Make(c.descriptor);
    int successes = 0;
    std::vector<std::string> errors;
    // With an error callback given, a throwing action is reported there and nothing leaves
    // Execute. The callbacks hold references to the locals above, so they must have run before
    // this round of the loop ends.
    EXPECT_NO_THROW(command->Execute([&] { ++successes; },
                                     [&](TErrorData* data) { errors.push_back(ScriptText(VELMORAN_V8_RECORD_GET(data, _error))); }));
    // Lets the asynchronous actions pass their `await null` and settle; their outcome and
    // owner.ran are not to be checked before that.
    Pump();
    EXPECT_EQ(successes, c.successes);
    // Asserted, because errors[0] is read next.
    ASSERT_EQ(static_cast<int>(errors.size()), c.errors);
    if (c.errors > 0) {
      EXPECT_THAT(errors[0], HasSubstr("failed"));
    }
    EXPECT_EQ(Text("String(owner.ran)"), c.ran);
  }
  // Without an error callback a failure of the call is raised; without a success callback
  // the action still runs.
  RefPtr<TCommand> failing = Make("{ command() { throw new Error('failed'); } }");
  EXPECT_THROW(failing->Execute(nullptr, nullptr), Tv8Exception);
  RefPtr<TCommand> plain = Make("{ command(o) { o.ran = 'plain'; } }");
  // The action is synchronous, so its effect can be read without pumping messages.
  plain->Execute(nullptr, nullptr);
  EXPECT_EQ(Text("String(owner.ran)"), "plain");
}

TEST_F(Command, HeldFunctionsAreLetGoInTheirOrder) {
  const std::string all =
      "{ label: () => 'All', command() {}, visible: () => true, enabled: () => true, checked: () => true }";
  // Begins before the command is built, since holding the functions is part of what is checked.
  NoteSwitches();
  RefPtr<TCommand> command = Make(all);
  // Held strong while building, in the order label, execute, visible, enabled, checked.
  ASSERT_EQ(g_switches.size(), 5u);
  for (const TSwitch& s : g_switches) EXPECT_EQ(s.weak, 0);
  // A copy, because the list is cleared before the command is let go and the handles are needed
  // for the comparison afterwards.
  const std::vector<TSwitch> held = g_switches;
  g_switches.clear();
  // Drops the last reference, so the command is destroyed here and releases its functions.
  command = nullptr;
  // Let go in the order execute, visible, enabled, checked, label.
  ASSERT_EQ(g_switches.size(), 5u);
  // Indices into held, where 0 is label and 1 is execute. The first release is thus matched with
  // held[1], and the last, at i = 4, with held[0].
  const size_t order[] = {1, 2, 3, 4, 0};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(g_switches[i].handle, held[order[i]].handle) << i;
    EXPECT_EQ(g_switches[i].weak, 1);
  }

  // A descriptor error lets go of what was held before it.
  g_switches.clear();
  EXPECT_EQ(Refusal("{ label: () => 'Bad', commands: () => [] }"), "Command.commands property cannot be a function!");
  // The label function is held first, then the function given as commands raises the error. That
  // leaves one strong and one weak switch of the same handle.
  ASSERT_EQ(g_switches.size(), 2u);
  EXPECT_EQ(g_switches[0].weak, 0);
  EXPECT_EQ(g_switches[1].weak, 1);
  EXPECT_EQ(g_switches[1].handle, g_switches[0].handle);

  // Fixed values hold nothing.
  g_switches.clear();
  // The command is a temporary that ends with this statement, so its one function is held and let
  // go here: two switches.
  Make("{ label: 'Fixed', command: () => 1, visible: false, enabled: true, checked: false }");
  ASSERT_EQ(g_switches.size(), 2u) << "only the action";
}

TEST_F(Command, SubCommandsThatNeverEndAreRefused) {
  const std::string too_deep = "Command.commands nest deeper than 32 levels; a command cannot contain itself!";
  // A descriptor that holds itself, and a chain `depth` levels below the top command.
  EXPECT_EQ(Refusal("(() => { const c = { label: 'Loop', command() {} }; c.commands = [c]; return c; })()"),
            too_deep);
  // Each turn wraps the chain in one more command: a depth of 2 gives { commands: [{ commands:
  // [Leaf] }] }. The wrappers have no label and so need no action. depth is a script global read
  // when the source runs, so one text serves every depth.
  const std::string chain =
      "(() => { let c = { label: 'Leaf', command() {} }; for (let i = 0; i < depth; ++i) c = { commands: [c] };"
      " return c; })()";
  Text("globalThis.depth = 32; ''");
  EXPECT_EQ(Refusal(chain), "") << "32 levels of sub-commands are built";
  Text("globalThis.depth = 33; ''");
  EXPECT_EQ(Refusal(chain), too_deep);
  // The refusal leaves no level behind: the next command builds its sub-commands.
  Text("globalThis.depth = 32; ''");
  EXPECT_EQ(Refusal(chain), "");
}
