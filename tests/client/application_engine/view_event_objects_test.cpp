// The script event objects that view handlers receive: the properties each writes (their
// order and script types, as a handler sees them), what a handler writes back, the clearing
// of the targets, the release and the factory of the session.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "app_engine_fixture.h"
#include "client/application/events/view_event_objects.h"
#include "client/marshalling/class_template_of.h"
#include "client/marshalling/script_calls.h"
#include "client/session/roles/script_host_objects.h"

using namespace velmoran;
using ::testing::HasSubstr;

namespace {

// A native object that views and handlers see as the target of an event.
class TEventTarget : public Tv8Object {
public:
  // The session goes straight to the base. The class has no state of its own, so the tests tell
  // targets apart by identity alone.
  explicit TEventTarget(TSessionBase* session) : Tv8Object(session) {}
};

// An event object that counts its destruction.
class TCountedEvent : public Tv8JsViewEvent {
public:
  using Tv8JsViewEvent::Tv8JsViewEvent;
  // The counter is shared by all instances and goes up once per destroyed object, so a test that
  // reads it has to set it to zero first.
  ~TCountedEvent() override { ++destroyed; }
  static int destroyed;
};
int TCountedEvent::destroyed = 0;

// The constant exists for its initializer, which hands over the registration during static
// initialization, before any test runs.
[[maybe_unused]] const bool kRegistered = velmoran::testing::AddAppEngineRegistration(
    [](Tv8Engine* engine) {
      // Scripts know the class as ViewProbe, the name the instanceof check relies on. The factory
      // ignores its string and pointer arguments and takes the session from the context.
      engine->AddClass<TEventTarget>("ViewProbe")
          .New([](Tv8Context* context, const std::string&, void*) { return New<TEventTarget>(context->Session()); },
               "constructor()");
    });

// What a handler sees: each key with its script type, in the object's order.
constexpr const char* kKeysAndTypes = "Object.keys(ev).map(k => k + ':' + typeof ev[k]).join(',')";
// The values other than the targets.
constexpr const char* kValues =
    "JSON.stringify(ev, (k, v) => k === 'target' || k === 'originalTarget' ? undefined : v)";

class ViewEventObjects : public velmoran::testing::AppEngineTest {
protected:
  // The base set-up comes first because the targets are made through the session. They are
  // published as t and o so that scripts can compare them with what an event carries.
  void SetUp() override {
    AppEngineTest::SetUp();
    target_ = session().ScriptHost().NewV8Object<TEventTarget>();
    origin_ = session().ScriptHost().NewV8Object<TEventTarget>();
    Publish("t", target_.get());
    Publish("o", origin_.get());
  }
  // The fixture's references go before the base tears its part down, the reverse of the order in
  // SetUp.
  void TearDown() override {
    target_ = nullptr;
    origin_ = nullptr;
    AppEngineTest::TearDown();
  }

  // globalThis[name] = obj, as a handler would receive it.
  void Publish(const std::string& name, Tv8Object* obj) {
    // A native object cannot be spelled in source text, so a small script function is fetched and
    // called with the object as its argument.
    RefPtr<Tv8Function> put = Eval<RefPtr<Tv8Function>>("(n, v) => { globalThis[n] = v; }");
    // The temporary RefPtr takes a reference for the call and gives it back afterwards. The
    // release test depends on this: its count of 2 must be the same after publishing.
    put->Call<RefPtr<Void>, std::string, RefPtr<Tv8Object>>(name, RefPtr<Tv8Object>(obj));
  }
  // Calls the script handler (e) => { body } with the event.
  void Handle(Tv8JsObject* event, const std::string& body) {
    // The body is pasted in as source, so an empty one gives a handler that leaves the event
    // untouched.
    RefPtr<Tv8Function> handler = Eval<RefPtr<Tv8Function>>("(e) => { " + body + " }");
    handler->Call<RefPtr<Void>, RefPtr<Tv8Object>>(RefPtr<Tv8Object>(event));
  }

  RefPtr<TEventTarget> target_;
  RefPtr<TEventTarget> origin_;
};

TEST_F(ViewEventObjects, EachEventWritesItsPropertiesInOrderAndWithTheirTypes) {
  struct Case {
    const char* name;
    std::function<RefPtr<Tv8JsViewEvent>()> make;
    const char* keysAndTypes;
    const char* values;
    bool hasTargets;  // "target" is the target and "originalTarget" the origin
  };
  // Builds a filled key event with the fixture's two targets. The result is held through the base
  // type so that all cases fit one table.
  const auto key = [this](uint16_t code, const std::string& text, bool shift, bool alt, bool ctrl) {
    RefPtr<Tv8JsViewKeyEvent> e = session().ScriptHost().NewV8Event<Tv8JsViewKeyEvent>();
    e->Init(target_.get(), TKeyEventArg::Create(origin_.get(), code, text, shift, alt, ctrl));
    // The base pointer takes its own reference before e gives up its own, so the event survives
    // the return.
    return RefPtr<Tv8JsViewEvent>(e.get());
  };
  // Object.keys lists string keys in the order they were created, so this text fixes the order in
  // which Init writes the properties as well as their types.
  const char* const keyKeys =
      "target:object,originalTarget:object,handled:boolean,keyCode:number,key:string,shift:boolean,alt:boolean,"
      "ctrl:boolean";
  // The makers run later, inside the loop, and may capture key by reference because both live to
  // the end of the test. 0xFFFF is the largest uint16_t and must arrive as 65535, not as a
  // negative number. That case uses an ordinary literal since a raw one would not turn \xC3\xA9
  // into bytes.
  const std::vector<Case> cases = {
      {"key event", [&] { return key(13, "Enter", true, false, true); }, keyKeys,
       R"({"handled":false,"keyCode":13,"key":"Enter","shift":true,"alt":false,"ctrl":true})", true},
      {"key event with the highest key code and a key beyond ASCII",
       [&] { return key(0xFFFF, "\xC3\xA9", false, true, false); }, keyKeys,
       "{\"handled\":false,\"keyCode\":65535,\"key\":\"\xC3\xA9\",\"shift\":false,\"alt\":true,\"ctrl\":false}", true},
      {"mouse event",
       [this] {
         RefPtr<Tv8JsViewMouseEvent> e = session().ScriptHost().NewV8Event<Tv8JsViewMouseEvent>();
         // A negative x and a y above 65535 show that coordinates keep their sign and are not cut
         // to 16 bits.
         e->Init(target_.get(),
                 TMouseEventArg::Create(origin_.get(), -5, 70000, true, false, true, false, true, false));
         return RefPtr<Tv8JsViewEvent>(e.get());
       },
       "target:object,originalTarget:object,handled:boolean,x:number,y:number,left:boolean,middle:boolean,"
       "right:boolean,shift:boolean,alt:boolean,ctrl:boolean",
       R"({"handled":false,"x":-5,"y":70000,"left":true,"middle":false,"right":true,)"
       R"("shift":false,"alt":true,"ctrl":false})",
       true},
      {"close event",
       [this] {
         RefPtr<Tv8JsViewCloseEvent> e = session().ScriptHost().NewV8Event<Tv8JsViewCloseEvent>();
         // Each setter creates its property, so the order of these three calls is the order of
         // keys expected below. Writing false still creates the key.
         e->Cancel(false);
         e->Result(Variant(int32_t{2}));
         e->Button("ok");
         return RefPtr<Tv8JsViewEvent>(e.get());
       },
       "cancel:boolean,result:number,button:string", R"({"cancel":false,"result":2,"button":"ok"})", false},
      {"activation event",
       [this] {
         RefPtr<Tv8JsViewEvent> e = session().ScriptHost().NewV8Event<Tv8JsViewEvent>();
         // The base event carries just the two targets. The replacer in kValues drops both, which
         // is why the expected values are an empty object.
         e->Target(target_.get());
         e->OriginalTarget(origin_.get());
         return e;
       },
       "target:object,originalTarget:object", "{}", true},
      {"dispose event",
       [this] { return RefPtr<Tv8JsViewEvent>(session().ScriptHost().NewV8Event<Tv8JsViewDisposeEvent>().get()); }, "", "{}",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<Tv8JsViewEvent> event = c.make();
    Publish("ev", event.get());
    EXPECT_EQ(Eval<std::string>(kKeysAndTypes), c.keysAndTypes);
    EXPECT_EQ(Eval<std::string>(kValues), c.values);
    if (c.hasTargets) {
      // Strict equality shows that the handler gets the very script objects published as t and o,
      // not fresh wrappers around the same natives.
      EXPECT_TRUE(Eval<bool>("ev.target === t && ev.originalTarget === o && t instanceof ViewProbe"));
    }
  }
}

TEST_F(ViewEventObjects, HandledAndCancelAnswerWhatTheHandlerWrote) {
  struct Case {
    const char* body;
    bool expected;
  };
  // The last write counts: true followed by false reads as false, and an untouched event reads as
  // false too.
  const std::vector<Case> cases = {
      {"", false}, {"e.handled = true;", true}, {"e.handled = true; e.handled = false;", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // A new event for each body keeps a value written by the previous handler from leaking into
    // this case.
    RefPtr<Tv8JsViewKeyEvent> key = session().ScriptHost().NewV8Event<Tv8JsViewKeyEvent>();
    key->Init(target_.get(), TKeyEventArg::Create(origin_.get(), 65, "a", false, false, false));
    Handle(key.get(), c.body);
    EXPECT_EQ(key->Handled(), c.expected);

    RefPtr<Tv8JsViewMouseEvent> mouse = session().ScriptHost().NewV8Event<Tv8JsViewMouseEvent>();
    mouse->Init(target_.get(), TMouseEventArg::Create(origin_.get(), 1, 2, true, false, false, false, false, false));
    Handle(mouse.get(), c.body);
    EXPECT_EQ(mouse->Handled(), c.expected);
  }
  const std::vector<Case> closing = {
      {"", false}, {"e.cancel = true;", true}, {"e.cancel = true; e.cancel = false;", false}};
  for (const Case& c : closing) {
    SCOPED_TRACE(c.body);
    RefPtr<Tv8JsViewCloseEvent> close = session().ScriptHost().NewV8Event<Tv8JsViewCloseEvent>();
    close->Cancel(false);
    Handle(close.get(), c.body);
    EXPECT_EQ(close->Cancel(), c.expected);
  }
  // A close event whose "cancel" was never written is not cancelled.
  RefPtr<Tv8JsViewCloseEvent> fresh = session().ScriptHost().NewV8Event<Tv8JsViewCloseEvent>();
  EXPECT_FALSE(fresh->Cancel());
}

TEST_F(ViewEventObjects, ClearNullsOnlyTheTargetsThatWereSet) {
  struct Case {
    const char* name;
    std::function<void(Tv8JsViewEvent&)> write;
    // "target,originalTarget" after the clearing, the script having written both before;
    // nil crosses to scripts as undefined.
    const char* afterClear;
  };
  // What decides is the last native write of each target, not the script's value. With the target
  // set and the origin null, the first becomes undefined and the second stays 'script'. A target
  // set and then nulled counts as not set, so both stay.
  const std::vector<Case> cases = {
      {"both", [this](Tv8JsViewEvent& e) { e.Target(target_.get()); e.OriginalTarget(origin_.get()); },
       "undefined,undefined"},
      {"only the target", [this](Tv8JsViewEvent& e) { e.Target(target_.get()); e.OriginalTarget(nullptr); },
       "undefined,script"},
      {"only the original target",
       [this](Tv8JsViewEvent& e) { e.Target(nullptr); e.OriginalTarget(origin_.get()); }, "script,undefined"},
      {"neither", [](Tv8JsViewEvent&) {}, "script,script"},
      {"a target written and then taken back",
       [this](Tv8JsViewEvent& e) { e.Target(target_.get()); e.Target(nullptr); }, "script,script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<Tv8JsViewEvent> event = session().ScriptHost().NewV8Event<Tv8JsViewEvent>();
    c.write(*event);
    Publish("ev", event.get());
    Eval<bool>("ev.target = 'script'; ev.originalTarget = 'script'; true");
    event->Clear();
    EXPECT_EQ(Eval<std::string>("String(ev.target) + ',' + String(ev.originalTarget)"), c.afterClear);
  }

  // The input events: the other properties stay; initialised again after the clearing, the
  // object shows the new targets in the same order.
  RefPtr<Tv8JsViewMouseEvent> mouse = session().ScriptHost().NewV8Event<Tv8JsViewMouseEvent>();
  // The null origin makes originalTarget a property that Clear must leave alone, while target is
  // cleared and x stays 3.
  mouse->Init(target_.get(), TMouseEventArg::Create(nullptr, 3, 4, false, true, false, true, false, false));
  Publish("ev", mouse.get());
  Eval<bool>("ev.originalTarget = 'script'; true");
  mouse->Clear();
  EXPECT_EQ(Eval<std::string>("String(ev.target) + ',' + String(ev.originalTarget) + ',' + ev.x"),
            "undefined,script,3");
  // The two targets are swapped against the first round, so a value left over from it could not
  // pass the check.
  mouse->Init(origin_.get(), TMouseEventArg::Create(target_.get(), 5, 6, false, false, false, false, false, false));
  EXPECT_TRUE(Eval<bool>("ev.target === o && ev.originalTarget === t && ev.x === 5"));
  // Assigning to an existing key does not move it, whereas a deleted and re-added key would go to
  // the end. The unchanged order therefore shows that Clear keeps the target key, and that the
  // first Init created originalTarget even for a null origin.
  EXPECT_EQ(Eval<std::string>("Object.keys(ev).join(',')"),
            "target,originalTarget,handled,x,y,left,middle,right,shift,alt,ctrl");
}

TEST_F(ViewEventObjects, ReleaseClearsThenDropsOneReference) {
  TCountedEvent::destroyed = 0;
  RefPtr<TCountedEvent> made = session().ScriptHost().NewV8Event<TCountedEvent>();
  // The raw pointer stays usable after made is detached, until the last release destroys the
  // object.
  TCountedEvent* event = made.get();
  event->__AddRef();  // the reference the firing side holds
  event->Target(target_.get());
  event->OriginalTarget(origin_.get());
  Publish("ev", event);

  // The count goes from 2 to 1: the targets are cleared although the object lives on.
  event->__Release();
  EXPECT_EQ(event->RefCount(), 1);
  EXPECT_EQ(TCountedEvent::destroyed, 0);
  EXPECT_EQ(Eval<std::string>("String(ev.target) + ',' + String(ev.originalTarget)"), "undefined,undefined");

  // The last reference: the object goes; the script object stays, cleared.
  Eval<bool>("ev.target = t; true");
  // Detach gives up the pointer without releasing it. Otherwise the destructor of made would
  // release an object that the next line has already destroyed.
  made.Detach();
  event->__Release();
  EXPECT_EQ(TCountedEvent::destroyed, 1);
  // The event pointer dangles by now, so the check goes through the script object. The target that
  // the script put back was cleared again by the last release.
  EXPECT_EQ(Eval<std::string>("String(ev.target)"), "undefined");
}

TEST_F(ViewEventObjects, TheSessionMakesEventsInItsContextOnly) {
  RefPtr<Tv8JsViewKeyEvent> event = session().ScriptHost().NewV8Event<Tv8JsViewKeyEvent>();
  EXPECT_EQ(event->js_context(), context());
  EXPECT_EQ(event->V8Type(), 302);
  EXPECT_NE(event->js_instance(), nullptr);
  // The factory hands over a single reference, held by the returned pointer.
  EXPECT_EQ(event->RefCount(), 1);
  TSmartPointer<Tv8JsViewMouseEvent> held = session().ScriptHost().NewV8EventPtr<Tv8JsViewMouseEvent>();
  // The test stops here on an empty pointer, before the lines below dereference it.
  ASSERT_TRUE(held);
  EXPECT_EQ(held->RefCount(), 1);
  EXPECT_EQ(held->js_context(), context());
  Publish("ev", held.get());
  // A fresh event has no properties until something is written. Reading ev2 through globalThis
  // gives undefined while it is not yet published, where the bare name would throw.
  EXPECT_EQ(Eval<std::string>("typeof ev + ':' + Object.keys(ev).length + ':' + (ev === globalThis.ev2)"),
            "object:0:false");
  // Two events are two script objects.
  RefPtr<Tv8JsObject> other = context()->NewEvent<Tv8JsObject>();
  Publish("ev2", other.get());
  EXPECT_FALSE(Eval<bool>("ev === ev2"));

  // All three events are let go before their context is destroyed.
  event = nullptr;
  held.Release();
  other = nullptr;
  session().JSContextDestroy();
  // Both ways of making an event must refuse once the context is gone.
  for (const auto& make : std::vector<std::function<void()>>{
           [this] { session().ScriptHost().NewV8Event<Tv8JsViewEvent>(); },
           [this] { session().ScriptHost().NewV8EventPtr<Tv8JsViewCloseEvent>(); }}) {
    try {
      make();
      // Reached when nothing was thrown. The failure is not fatal, so the other factory is still
      // tried.
      ADD_FAILURE() << "no error";
    } catch (const EAssertionFailed& e) {
      EXPECT_THAT(e.Message(), HasSubstr("Cannot create V8Event without JSContext!"));
    }
  }
}

}  // namespace
