// The script handlers of an application instance and the built-in events the host fires.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_instance_fixture.h"
#include "client/binding/engine/script_error.h"
#include "client/marshalling/script_calls.h"

namespace velmoran::testing {
namespace {

// Each test stores script handlers on one application instance, fires events from the C++ side and
// compares two traces: what the handlers pushed to globalThis.calls and what reached the callbacks
// of a TOutcome. Methods such as KeyDown and Click do both jobs: given a script object they store
// a handler and answer the previous one, given event data they fire the event and answer whether
// it was handled. Handlers can also be stored under a free name with Event() and fired with
// FireEvent().
class ApplicationEvents : public AppInstanceTest {
protected:
  void SetUp() override {
    AppInstanceTest::SetUp();
    app = Construct("globalThis.calls = [];\nglobalThis.app = new (class Demo extends __app {})()");
    ASSERT_NE(app, nullptr);
  }
  // What the handlers noted in globalThis.calls, joined by "|".
  std::string Calls() { return Eval<std::string>("globalThis.calls.join('|')"); }
  // Scripts see this event as key "Enter" with keyCode 13, shift and ctrl set and alt clear.
  TKeyEventArg Key() { return TKeyEventArg::Create(nullptr, 13, "Enter", true, false, true); }
  // Scripts see x 5, y 7, the left button and alt set, and the right button clear.
  TMouseEventArg Mouse() { return TMouseEventArg::Create(nullptr, 5, 7, true, false, false, false, true, false); }

  RefPtr<TApplication> app;
};

// A built-in event's setter and its name.
struct Setter {
  const char* name;
  // A lambda picks the overload that takes a script object, as the same method name also fires the
  // event.
  std::function<Variant(TApplication&, Tv8Object*)> set;
};

// The string is the name under which Event() and EventExists() find the handler, which can differ
// from the method: DblClick stores "doubleClick".
const Setter kSetters[] = {
    {"keyDown", [](TApplication& a, Tv8Object* h) { return a.KeyDown(h); }},
    {"activate", [](TApplication& a, Tv8Object* h) { return a.Activate(h); }},
    {"close", [](TApplication& a, Tv8Object* h) { return a.Close(h); }},
    {"click", [](TApplication& a, Tv8Object* h) { return a.Click(h); }},
    {"doubleClick", [](TApplication& a, Tv8Object* h) { return a.DblClick(h); }},
    {"contextMenu", [](TApplication& a, Tv8Object* h) { return a.ContextMenu(h); }},
};

TEST_F(ApplicationEvents, SettingAHandlerAnswersThePreviousOne) {
  RefPtr<Tv8Object> first = Handler("(() => 1)");
  RefPtr<Tv8Object> second = Handler("(() => 2)");
  for (const Setter& s : kSetters) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(s.set(*app, first.get()).IsEmpty());
    EXPECT_TRUE(app->EventExists(s.name));
    EXPECT_TRUE(first->IsStrong()) << "a stored handler is held strong";
    // Replacing answers the old handler and gives up the hold on it, which is why it is no longer
    // strong on the next line.
    EXPECT_EQ(TTypeHelper::VariantAsV8Object(s.set(*app, second.get())), first.get());
    EXPECT_FALSE(first->IsStrong());
    EXPECT_EQ(app->Event(s.name), second.get());
    // Null removes the handler and still answers the one removed, so a caller can put it back
    // later.
    EXPECT_EQ(TTypeHelper::VariantAsV8Object(s.set(*app, nullptr)), second.get());
    EXPECT_FALSE(app->EventExists(s.name));
    EXPECT_EQ(app->Event(s.name), nullptr);
  }
  // A record has no handlers at all.
  RefPtr<TApplication> record = Record("Demo");
  EXPECT_TRUE(record->Event("click", first.get()).IsEmpty());
  EXPECT_TRUE(record->Click(first.get()).IsEmpty());
  // Both calls above were accepted without an error, yet nothing was stored.
  EXPECT_FALSE(record->EventExists("click"));
}

TEST_F(ApplicationEvents, AHandlerStoredByNameAloneIsNotFiredByTheHost) {
  // The handler leaves two marks, a note and `handled`, so a wrongly fired event would show both
  // in Calls() and in the answer.
  RefPtr<Tv8Object> noting = Handler("((e) => { globalThis.calls.push('fired'); e.handled = true; })");
  app->Event("keyDown", noting.get());
  app->Event("click", noting.get());
  TOutcome keys, clicks;
  EXPECT_FALSE(app->KeyDown(Key(), keys.Flag(), keys.Error()));
  EXPECT_FALSE(app->Click(Mouse(), clicks.Done(), clicks.Error()));
  // An event that fires nothing still succeeds: the key event reports false as its handled flag,
  // the click reports no value.
  EXPECT_EQ(keys.values, std::vector<std::string>{"false"});
  EXPECT_EQ(clicks.values, std::vector<std::string>{"<none>"});
  EXPECT_EQ(Calls(), "");

  // Clearing the setter's handler clears its flag: the host fires nothing again.
  app->KeyDown(noting.get());
  // If the flag survived the removal, the handler stored by name on the next line would be fired.
  app->KeyDown(nullptr);
  app->Event("keyDown", noting.get());
  TOutcome again;
  EXPECT_FALSE(app->KeyDown(Key(), again.Flag(), again.Error()));
  EXPECT_EQ(again.values, std::vector<std::string>{"false"});
  EXPECT_EQ(Calls(), "");
}

TEST_F(ApplicationEvents, EventsWithoutHandlerSucceedAtOnce) {
  TOutcome keys, clicks, doubles, activates;
  EXPECT_FALSE(app->KeyDown(Key(), keys.Flag(), keys.Error()));
  EXPECT_FALSE(app->Click(Mouse(), clicks.Done(), clicks.Error()));
  EXPECT_FALSE(app->DblClick(Mouse(), doubles.Done(), doubles.Error()));
  EXPECT_FALSE(app->Activate(nullptr, activates.Done(), activates.Error()));
  EXPECT_EQ(keys.values, std::vector<std::string>{"false"});
  // KeyDown hands its success callback a flag, while these three only tell that they are done.
  for (TOutcome* o : {&clicks, &doubles, &activates}) EXPECT_EQ(o->values, std::vector<std::string>{"<none>"});
  // ContextMenu takes no callbacks and answers the commands directly, so no handler means an empty
  // list.
  EXPECT_TRUE(app->ContextMenu(Mouse()).empty());
  // The callbacks are optional.
  EXPECT_FALSE(app->KeyDown(Key(), nullptr, nullptr));
  EXPECT_FALSE(app->Click(Mouse(), nullptr, nullptr));
}

TEST_F(ApplicationEvents, KeyAndMouseEventsCarryTheirDataAndAnswerHandled) {
  app->KeyDown(Handler("((e) => { globalThis.calls.push(['key', e.target.constructor.name, e.key, e.keyCode, "
                       "e.shift, e.alt, e.ctrl].join()); e.handled = true; })")
                   .get());
  // This handler leaves `handled` unset, so Click is expected to answer false although the handler
  // ran.
  app->Click(Handler("((e) => { globalThis.calls.push(['click', e.x, e.y, e.left, e.right, e.alt].join()); })").get());
  app->DblClick(Handler("((e) => { globalThis.calls.push('double'); e.handled = true; })").get());
  TOutcome keys, clicks, doubles;
  EXPECT_TRUE(app->KeyDown(Key(), keys.Flag(), keys.Error()));
  EXPECT_FALSE(app->Click(Mouse(), clicks.Done(), clicks.Error()));
  // The success callback of a mouse event carries no value, so only the return value tells that it
  // was handled.
  EXPECT_TRUE(app->DblClick(Mouse(), doubles.Done(), doubles.Error()));
  EXPECT_EQ(keys.values, std::vector<std::string>{"true"});
  EXPECT_EQ(clicks.values, std::vector<std::string>{"<none>"});
  EXPECT_EQ(doubles.values, std::vector<std::string>{"<none>"});
  // Commas separate the fields within one note and "|" separates the notes, so this is three calls
  // in firing order.
  EXPECT_EQ(Calls(), "key,Demo,Enter,13,true,false,true|click,5,7,true,false,true|double");
}

TEST_F(ApplicationEvents, AHandlerThatFailsReachesOnlyTheErrorCallback) {
  app->KeyDown(Handler("(() => { throw new Error('key failed'); })").get());
  app->Activate(Handler("(async () => { await null; throw new Error('activate failed'); })").get());
  TOutcome keys, activates;
  EXPECT_FALSE(app->KeyDown(Key(), keys.Flag(), keys.Error()));
  EXPECT_FALSE(app->Activate(nullptr, activates.Done(), activates.Error()));
  // Only the activate handler fails after an await and needs pumping; the key handler throws
  // during the call.
  ASSERT_TRUE(PumpUntil([&] { return activates.Reported(); }));
  // A failed handler reports no success as well, so each firing ends in exactly one of the two
  // callbacks.
  EXPECT_TRUE(keys.values.empty());
  ASSERT_EQ(keys.errors.size(), 1u);
  EXPECT_NE(keys.errors[0].find("key failed"), std::string::npos);
  EXPECT_TRUE(activates.values.empty());
  ASSERT_EQ(activates.errors.size(), 1u);
  EXPECT_NE(activates.errors[0].find("activate failed"), std::string::npos);
}

TEST_F(ApplicationEvents, ActivateFiresWithTheEventAndAnswersFalse) {
  app->Activate(Handler("((e) => { globalThis.calls.push('activate:' + e.originalTarget); e.handled = true; })").get());
  TOutcome outcome;
  // The handler sets `handled`, but Activate answers false all the same.
  EXPECT_FALSE(app->Activate(nullptr, outcome.Done(), outcome.Error()));
  EXPECT_EQ(outcome.values, std::vector<std::string>{"<none>"});
  // The null passed as the original target reaches the script as undefined, not as null.
  EXPECT_EQ(Calls(), "activate:undefined");
}

TEST_F(ApplicationEvents, ContextMenuConvertsTheHandlersCommands) {
  struct Case {
    const char* name;
    const char* handler;
    std::vector<std::string> labels;
    const char* error;
  };
  // The label "At 5" is built from e.x, which shows that the handler gets the mouse data. The
  // async handler is refused although its array would be valid, because the commands are needed
  // when the call returns.
  const Case cases[] = {
      {"two commands", "((e) => [{ label: 'Copy', command() {} }, { label: 'At ' + e.x, command() {} }])",
       {"Copy", "At 5"}, nullptr},
      {"nothing", "(() => undefined)", {}, nullptr},
      {"a promise", "(async () => [])", {}, "contextMenu handler cannot return a promise."},
      {"not an array", "(() => 7)", {},
       "commans handler must return array of { Label: <text>, Icon: <icon>, Command: <function> } objects."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->ContextMenu(Handler(c.handler).get());
    std::vector<std::string> labels;
    std::string error;
    // Without an error callback a failure arrives as an exception. ContextMenu runs before the
    // loop takes its first step, so `labels` stays empty in that case.
    try {
      for (const RefPtr<ICommand>& command : app->ContextMenu(Mouse())) labels.push_back(command->Label());
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(error, c.error ? c.error : "");
  }
}

TEST_F(ApplicationEvents, FireEventCallsTheHandlerWithTheInstanceAsThis) {
  // An arrow function has no `this` of its own, so the handler has to be a plain function to show
  // what it was called on.
  app->Event("sum", Handler("(function (a, b) { globalThis.calls.push(this.constructor.name); return a + b; })").get());
  const std::vector<Variant> args{Variant(int32_t{2}), Variant(int32_t{3})};
  // Without callbacks: synchronous, the value is the answer.
  EXPECT_EQ(app->FireEvent("sum", args, nullptr, nullptr).AsInteger(), 5);
  // With callbacks: the value reaches onSuccess.
  TOutcome outcome;
  // The return value is empty once callbacks are given, even though this handler is synchronous
  // and has already delivered its 5.
  EXPECT_TRUE(app->FireEvent("sum", args, outcome.Value(), outcome.Error()).IsEmpty());
  EXPECT_EQ(outcome.values, std::vector<std::string>{"5"});
  EXPECT_EQ(Calls(), "Demo|Demo");

  app->Event("later", Handler("(async (v) => { await null; return v + 1; })").get());
  TOutcome later;
  // The handler resumes after its await and gives 41 + 1, so the value arrives while the test is
  // pumping.
  app->FireEvent("later", {Variant(int32_t{41})}, later.Value(), later.Error());
  ASSERT_TRUE(PumpUntil([&] { return later.Reported(); }));
  EXPECT_EQ(later.values, std::vector<std::string>{"42"});

  // A failing handler: raised without callbacks, told to the error callback with them.
  app->Event("fail", Handler("(() => { throw new Error('fire failed'); })").get());
  // Without callbacks there is nobody to tell, so the script error crosses into C++ as an
  // exception.
  EXPECT_THROW(app->FireEvent("fail", {}, nullptr, nullptr), Tv8Exception);
  TOutcome failed;
  app->FireEvent("fail", {}, failed.Value(), failed.Error());
  EXPECT_TRUE(failed.values.empty());
  ASSERT_EQ(failed.errors.size(), 1u);
  EXPECT_NE(failed.errors[0].find("fire failed"), std::string::npos);

  // No handler: nothing is called and no callback runs.
  TOutcome none;
  EXPECT_TRUE(app->FireEvent("none", args, none.Value(), none.Error()).IsEmpty());
  // Built-in events differ here: KeyDown and Click run their success callback even when no handler
  // is set.
  EXPECT_FALSE(none.Reported());
}

}  // namespace
}  // namespace velmoran::testing
