// Views and the user-interface manager: the defaults without a host, top-most views on their
// application and in the application cache, the close protocol (a cancelling handler, a
// close that settles showModal and the application's close), sizes, and the calls a host
// hears, in order, through a recording sink.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_instance_fixture.h"

#include "client/application/app/application_cache.h"
#include "client/application/ui/ui_manager.h"
#include "client/application/ui/ui_view.h"
#include "client/application/ui/ui_view_font.h"
#include "client/binding/engine/script_error.h"
#include "client/script_api/ui/ui_js.h"
#include "client/script_api/ui/view_js.h"
#include "script_class_rows.h"
#include "support/class_model_helpers.h"

namespace velmoran::testing {
namespace {

// The constant exists for its initializer, which runs during static initialization and hands over
// the lambda before a test body can create one of the four script classes; nothing reads its
// value, hence maybe_unused.
[[maybe_unused]] const bool kRegistered = AddAppEngineRegistration([](Tv8Engine* engine) {
  RegisterScriptClassRows(*engine, {"UI", "UISession", "View", "TopmostView"});
});

// A host that notes every call of the view and session sinks as "Name(arguments)" and
// answers fixed values: views get an implementation object, characters are 7 x 16 pixels,
// parents are 200 x 100, confirm answers the text "T", the host has the UI sessions 7 and 9.
class TRecordingHost : public TInterfacedObject, public virtual IUIViewEvents, public virtual IUISessionEvents {
public:
  // Holds the noted calls in the order they arrive. Getters and several setters with empty bodies
  // (SetAlign, SetTabOrder, SetTop, SetMargins, SetHint and others) note nothing, so a list that
  // matches says nothing about those. Adding a Note to one of them can break the exact lists the
  // tests compare.
  std::vector<std::string> calls;
  // One object serves as the implementation of each view created through this host. It is a plain
  // member handed out by address, so it lives exactly as long as the host does.
  TObject implementation;

  // Views are identified by their script class, so two instances of Page look the same in the log.
  // A null view becomes "nil", which is how calls made on the UI class rather than on a view show
  // up, as in "Call(nil,confirm,1)".
  static std::string Of(TUIView* view) { return view ? view->JsClass() : std::string("nil"); }
  void Note(const std::string& call) { calls.push_back(call); }

  // The three flags are in-out parameters. They are noted with the values the view proposes and
  // left as they are, so "CreateView(Page,0,1,1)" reads as not visible, top-most and with a
  // border.
  void CreateView(TUIView* view, TObject*& impl, bool& visible, bool& topMost, bool& border) override {
    Note("CreateView(" + Of(view) + "," + std::to_string(visible) + "," + std::to_string(topMost) + "," +
         std::to_string(border) + ")");
    impl = &implementation;
    // Gives font tests a way to the C++ view that a script has just constructed. The pointer is
    // overwritten by the next view and not cleared by DestroyView, so a test takes a RefPtr from
    // it while the view is still alive.
    lastView = view;
  }
  void BeforeDestroyView(TUIView* view, TObject*) override { Note("BeforeDestroyView(" + Of(view) + ")"); }
  void DestroyView(TUIView* view, TObject*) override { Note("DestroyView(" + Of(view) + ")"); }
  void SetParent(TUIView* view, TUIView* parent) override { Note("SetParent(" + Of(view) + "," + Of(parent) + ")"); }
  std::string GetName(TUIView* view) override { return Of(view); }
  void SetName(TUIView* view, const std::string& text) override { Note("SetName(" + Of(view) + "," + text + ")"); }
  void SetCaption(TUIView* view, const std::string& text) override {
    Note("SetCaption(" + Of(view) + "," + text + ")");
  }
  int32_t GetAlign(TUIView*) override { return 0; }
  void SetAlign(TUIView*, int32_t) override {}
  int32_t GetCursor(TUIView*) override { return 3; }
  void SetCursor(TUIView* view, int32_t code) override {
    Note("SetCursor(" + Of(view) + "," + std::to_string(code) + ")");
  }
  void SetTabStop(TUIView*, bool) override {}
  int32_t GetTabOrder(TUIView*) override { return 4; }
  void SetTabOrder(TUIView*, int32_t) override {}
  void SetBounds(TUIView*, float, float, float, float) override {}
  // The halves are chosen to expose rounding: the script sees left 2, top 2, width 10 and height
  // 20, so both 1.5 and 2.5 come out as 2, while the extents are 11.5 - 1.5 and 22.5 - 2.5.
  TUIRectF GetBounds(TUIView*) override { return TUIRectF{1.5f, 2.5f, 11.5f, 22.5f}; }
  int32_t GetLeft(TUIView*) override { return 0; }
  void SetLeft(TUIView* view, int32_t px) override { Note("SetLeft(" + Of(view) + "," + std::to_string(px) + ")"); }
  // The same 200 is answered for whichever view is asked, so it also acts as the parent's width
  // when a percentage is resolved: a left of '50%' arrives at SetLeft as 100.
  int32_t GetWidth(TUIView*) override { return 200; }
  void SetWidth(TUIView* view, int32_t px) override { Note("SetWidth(" + Of(view) + "," + std::to_string(px) + ")"); }
  int32_t GetHeight(TUIView*) override { return 100; }
  void SetHeight(TUIView* view, int32_t px) override {
    Note("SetHeight(" + Of(view) + "," + std::to_string(px) + ")");
  }
  int32_t GetTop(TUIView*) override { return 0; }
  void SetTop(TUIView*, int32_t) override {}
  // The host's margins are 5, 6, 7 and 8 pixels (left, top, right, bottom).
  void GetMargins(TUIView*, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override {
    if (left) *left = 5;
    if (top) *top = 6;
    if (right) *right = 7;
    if (bottom) *bottom = 8;
  }
  void SetMargins(TUIView*, int32_t*, int32_t*, int32_t*, int32_t*) override {}
  // The host's fonts are italic; the font settings it receives are noted in `fonts`.
  void GetFont(TUIView*, std::string*, int32_t*, bool*, bool* italic, bool*, bool*) override {
    if (italic) *italic = true;
  }
  // A null pointer means that the setting is not part of this call, so the entry lists just what
  // was sent. Setting bold alone gives "Page,bold=1"; a call with several settings would be a
  // single entry with several parts.
  void SetFont(TUIView* view, std::string* name, int32_t* size, bool* bold, bool* italic, bool* underline,
               bool* strikeout) override {
    std::string call = Of(view);
    if (name) call += ",name=" + *name;
    if (size) call += ",size=" + std::to_string(*size);
    if (bold) call += ",bold=" + std::to_string(*bold);
    if (italic) call += ",italic=" + std::to_string(*italic);
    if (underline) call += ",underline=" + std::to_string(*underline);
    if (strikeout) call += ",strikeout=" + std::to_string(*strikeout);
    fonts.push_back(call);
  }
  std::string GetForeground(TUIView*) override { return {}; }
  void SetForeground(TUIView*, const std::string&) override {}
  std::string GetBackground(TUIView*) override { return {}; }
  void SetBackground(TUIView*, const std::string&) override {}
  void SetVisible(TUIView* view, bool value) override {
    Note("SetVisible(" + Of(view) + "," + std::to_string(value) + ")");
  }
  void SetBorder(TUIView*, bool) override {}
  void SetEnabled(TUIView*, bool) override {}
  std::string GetHint(TUIView*) override { return {}; }
  void SetHint(TUIView*, const std::string&) override {}
  // The unit behind sizes given in 'ch' for horizontal values: a width of '2ch' arrives at
  // SetWidth as 2 x 7 = 14.
  int32_t CharWidth(TUIView*) override { return 7; }
  int32_t CharHeight(TUIView*) override { return 16; }
  void Invalidate(TUIView*) override {}
  // The close callback is kept instead of being called, so a modal view stays open from the
  // script's side until a test acts. A second Show replaces the callback of the first.
  Variant Show(TUIView* view, const std::vector<std::string>& buttons, TViewCloseCallback onClose) override {
    std::string text;
    for (const std::string& b : buttons) text += "," + b;
    Note("Show(" + Of(view) + text + ")");
    pendingShow = std::move(onClose);
    return Variant(true);
  }
  void Hide(TUIView* view) override { Note("Hide(" + Of(view) + ")"); }
  // Agreeing through doClose lets the view carry on with its own destruction straight away. The
  // callback passed in is neither kept nor called, and the close value is not noted.
  void Close(TUIView* view, const Variant&, bool& doClose, TViewCloseCallback) override {
    Note("Close(" + Of(view) + ")");
    doClose = true;
  }
  void Focus(TUIView*) override {}
  // The number of arguments is noted, not their content, so confirm('sure?') and confirm('x')
  // leave identical entries. The text "T" is what the script's confirm turns into true; other
  // names get an empty Variant.
  Variant Call(TUIView* view, const std::string& name, const std::vector<Variant>& args) override {
    Note("Call(" + Of(view) + "," + name + "," + std::to_string(args.size()) + ")");
    return name == "confirm" ? Variant(std::string("T")) : Variant();
  }
  // The log tells whether a handler is set, not which one: "f" when a handler arrives, "nil" when
  // it is taken away.
  void EventChanged(TUIView* view, const std::string& name, IInterface* handler) override {
    Note("EventChanged(" + Of(view) + "," + name + "," + (handler ? "f" : "nil") + ")");
  }
  // The answer differs from the 5 of the session sink's HWND(), so a test reading page.hwnd and
  // ui.hwnd notices if the two sinks are mixed up.
  int64_t HWND(TUIView*) override { return 42; }
  // The shift differs per axis, so swapped coordinates or a missing or doubled translation show
  // up: (1,2) becomes (11,22), and a second pass would give (21,42).
  TUIPoint ClientToParent(TUIView*, TUIView*, TUIPoint point) override { return TUIPoint{point.x + 10, point.y + 20}; }
  Variant Screenshot(TUIView*) override { return Variant(); }

  // The session sink.
  int64_t HWND() override { return 5; }
  // Scripts index the sessions in this order, so ui.sessions[1] is session 9 and its message is
  // noted as "SendMessage(9,...)".
  void Sessions(std::vector<uint64_t>& ids) override { ids = {7, 9}; }
  void SendMessage(uint64_t session, const std::string& text) override {
    Note("SendMessage(" + std::to_string(session) + "," + text + ")");
  }
  void LockUI() override { Note("LockUI()"); }
  void UnlockUI() override { Note("UnlockUI()"); }
  void LockNavigation() override {}
  void UnlockNavigation() override {}
  void LockMainView() override {}
  void UnlockMainView() override {}
  void NavigationVisible(bool) override {}
  void ToolbarVisible(bool value) override { Note("ToolbarVisible(" + std::to_string(value) + ")"); }
  void MainMenuVisible(bool) override {}
  void MessagesVisible(bool) override {}
  void StatusBar(bool visible, const std::string& text) override {
    Note("StatusBar(" + std::to_string(visible) + "," + text + ")");
  }

  // Set by Show. It belongs to the host, which is a fixture member and therefore outlives
  // TearDown, so a test that shows a view drops it itself.
  TViewCloseCallback pendingShow;
  std::vector<std::string> fonts;
  TUIView* lastView = nullptr;  // not counted
};

// The page class of the tests and an application instance named "Demo.Views" as `app`.
constexpr const char* kPrelude =
    "globalThis.Page = class Page extends TopmostView { constructor(app) { super('Demo.Views.Page', app); } };\n"
    "globalThis.app = new (class Views extends __app {})();\n"
    "globalThis.app";

// The fixture gives each test a fresh application with no views and no host. Tests that need the
// recording host call Attach themselves; page is the global name by which they keep their main
// view, and TearDown removes it.
class UIViews : public AppInstanceTest {
protected:
  void SetUp() override {
    AppInstanceTest::SetUp();
    // The last expression of the prelude is the application, which is what Construct hands back as
    // the C++ object.
    app = Construct(kPrelude);
    ASSERT_NE(app, nullptr);
    // Registered() looks instances up under this very name, so the two strings have to stay equal.
    // The label set next is what a page without its own caption answers.
    app->SetName("Demo.Views");
    app->SetLabel("Views");
  }
  void TearDown() override {
    // The sinks go first, so whatever the following deletes and the base teardown set off is no
    // longer noted by the host. Calling it is fine for tests that never attached one.
    Detach();
    // Just these three globals are removed here; a test that adds others, such as box or ui,
    // deletes them itself.
    Eval<bool>("delete globalThis.app; delete globalThis.page; delete globalThis.Page; true");
    // The C++ reference is dropped before the base class tears down the session the application
    // came from.
    app = nullptr;
    AppInstanceTest::TearDown();
  }
  TUIManager* Manager() { return GetUIManager(&session().CachesAndSettings()); }
  // May be called in the middle of a test: views made earlier then answer from the host too, but
  // their CreateView is not in the log. A test that expects that entry attaches before it
  // constructs the page.
  void Attach() {
    host = RefPtr<TRecordingHost>(New<TRecordingHost>());
    // The host implements both interfaces, so the cast selects which sink is being set. Both calls
    // are needed: one for the view events, one for the session events.
    Manager()->Sync(static_cast<IUIViewEvents*>(host.get()));
    Manager()->Sync(static_cast<IUISessionEvents*>(host.get()));
  }
  // The casts on nullptr pick the sink to clear. The host reference itself stays, so the calls and
  // fonts noted so far can still be read.
  void Detach() {
    Manager()->Sync(static_cast<IUIViewEvents*>(nullptr));
    Manager()->Sync(static_cast<IUISessionEvents*>(nullptr));
  }
  int32_t Registered() { return ApplicationInstances(&session().ScriptHost(), "Demo.Views").Count(); }
  // Strings come back as JSON, quotes included, which is why expectations read "\"pending\"".
  // JSON.stringify yields no text for a bare undefined, so such cases compare with === undefined
  // inside the expression; within an array an undefined element turns into null. A thrown error
  // becomes "Error: " and its message.
  std::string Outcome(const std::string& expression) {
    return Eval<std::string>("(() => { try { return JSON.stringify(" + expression +
                             "); } catch (e) { return 'Error: ' + (e.message ?? e); } })()");
  }

  RefPtr<TApplication> app;
  RefPtr<TRecordingHost> host;
};

TEST_F(UIViews, WithoutAHostViewsAndTheManagerAnswerTheirDefaults) {
  Eval<bool>("globalThis.page = new Page(app); globalThis.box = new View('', 'Box', page); true");
  // The cases share one page and run from top to bottom, so later ones build on earlier ones.
  // Setting margins to 4 fills all sides, and { left: 9 } then replaces just that side, giving
  // [9,4]. Likewise, page.show() leaves the page visible. Reordering rows can change their
  // answers.
  const char* const cases[][2] = {
      {"page.hwnd", "-1"},
      {"page.align", "0"},
      {"page.cursor", "0"},
      {"page.tabOrder", "-1"},
      {"page.name", "\"\""},
      {"page.hint", "\"\""},
      // Scripts see an unset size as undefined.
      {"page.left === undefined", "true"},
      {"page.bounds", "{\"left\":0,\"top\":0,\"width\":0,\"height\":0}"},
      {"page.screenshot() === undefined", "true"},
      {"page.call('anything', 1) === undefined", "true"},
      {"page.disposed", "true"},
      {"page.caption", "\"Views\""},
      {"page.parent === app", "true"},
      {"page.app === app && box.app === app", "true"},
      {"box.parent === page && page.children.length === 1 && page.children[0] === box", "true"},
      {"[page.visible, page.show(), page.visible]", "[false,true,true]"},
      {"(page.left = '50%', page.left)", "\"50%\""},
      {"(page.width = '2ch', page.width)", "\"2ch\""},
      {"(page.left = 'wide', 1)", "Error: Warning: ViewSize value is invalid! Value must be like: 10 or 10px ot 10ch or "
                                  "10%."},
      {"(page.margins = 4, [page.margins.left, page.margins.bottom])", "[4,4]"},
      {"(page.margins = { left: 9 }, [page.margins.left, page.margins.top])", "[9,4]"},
      {"page.parent = 5", "Error: View.parent property can only accept View object!"},
      {"page.click(5)", "Error: View.click accepts a function as its handler."},
      {"new TopmostView('X')",
       "Error: TopmostView (TopmostView) object cannot be created without application as parameter. If you have "
       "created a custom Page or View, please check if your constructor is correct like: constructor( app ) { "
       "super(app); ... }!"},
      {"[ui.hwnd, ui.cursor, ui.confirm('sure?'), ui.prompt('a', 'b'), ui.browse(), ui.sessions]",
       "[-1,0,false,null,null,null]"},
      {"new UI()", "Error: Cannot create ui object. ui is a static class."},
      {"app.views.length", "1"},
      {"page.__designProperties()", "[]"},
  };
  // The cases refer to ui, so the global has to exist before the loop evaluates them; building the
  // table above runs no script.
  Eval<bool>("globalThis.ui = UI; true");
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(Outcome(c[0]), c[1]);
  }
  Eval<bool>("delete globalThis.box; delete globalThis.ui; true");
}

// The parent refusal is a script error of code 3, as the other argument refusals.
TEST_F(UIViews, TheParentRefusalIsAnArgumentRefusal) {
  RefPtr<TUIView> page = Eval<RefPtr<TUIView>>("globalThis.page = new Page(app); page");
  ASSERT_NE(page, nullptr);
  // Starts at a value other than 3, so the test also fails when SetParent does not throw. The C++
  // function is called directly because Outcome would show the message but not the code.
  int32_t type = 0;
  std::string message;
  try {
    TUIViewJS::SetParent(page.get(), Variant(int32_t(5)));
  } catch (const Tv8Exception& e) {
    type = e.Type();
    message = e.Message();
  }
  EXPECT_EQ(type, 3);
  EXPECT_EQ(message, "View.parent property can only accept View object!");
}

TEST_F(UIViews, ATopmostViewRegistersItsApplicationOncePerViewUntilItCloses) {
  EXPECT_EQ(Registered(), 0);
  Eval<bool>("globalThis.page = new Page(app); globalThis.second = new Page(app); true");
  // The application is counted once for each open top-most view, not once overall: two pages give
  // 2, and disposing one leaves 1.
  EXPECT_EQ(Registered(), 2);
  EXPECT_TRUE(app->IsStrong());
  EXPECT_EQ(Outcome("[app.views.length, app.views[0] === page, app.views[1] === second]"), "[2,true,true]");
  Eval<bool>("second.dispose(); delete globalThis.second; true");
  EXPECT_EQ(Registered(), 1);
  EXPECT_EQ(Outcome("app.views.length"), "1");
}

TEST_F(UIViews, ACancellingCloseHandlerKeepsTheViewAndAPlainCloseSettlesTheCallers) {
  Eval<bool>(
      "globalThis.page = new Page(app); globalThis.asked = 0;\n"
      "page.close((e) => { asked++; e.cancel = true; }); true");
  // This is a raw pointer; the script's global page keeps the view reachable while the test goes
  // on using it.
  TUIView* view = app->TopmostViews().at(0);
  bool closed = false, refused = false;
  // The result true says the answer is still to come: the handler has to be heard first, so
  // neither flag can be relied on until the queue is pumped. The handler's cancel then leads to
  // the second callback, and the view remains among the application's views.
  EXPECT_TRUE(view->Close(Variant(std::string("OK")), [&] { closed = true; }, [&] { refused = true; }));
  ASSERT_TRUE(PumpUntil([&] { return refused; }));
  EXPECT_FALSE(closed);
  EXPECT_EQ(Outcome("[asked, app.views.length]"), "[1,1]");

  // Without the handler the view goes at once and, with no host to take over, tells the
  // callers: the close callback and showModal's promise.
  Eval<bool>(
      "page.close(); globalThis.settled = 'pending';\n"
      "page.showModal('OK').then((r) => { settled = 'settled:' + r; }); true");
  // Shows that the promise stays open as long as the view does: pumping the queue alone must not
  // settle it.
  Pump();
  EXPECT_EQ(Outcome("settled"), "\"pending\"");
  // With no handler left to ask, the close is finished when the call returns, hence the result
  // false and closed already true on the next line. The promise still needs the queue, and it
  // receives the close value "done".
  EXPECT_FALSE(view->Close(Variant(std::string("done")), [&] { closed = true; }, nullptr));
  EXPECT_TRUE(closed);
  ASSERT_TRUE(PumpUntil([&] { return Outcome("settled") != "\"pending\""; }));
  EXPECT_EQ(Outcome("settled"), "\"settled:done\"");
  EXPECT_EQ(Outcome("app.views.length"), "0");
  EXPECT_EQ(Registered(), 0);
  // Shown again once closed, it answers at once.
  Eval<bool>("page.showModal().then(() => { settled = 'again'; }); true");
  ASSERT_TRUE(PumpUntil([&] { return Outcome("settled") == "\"again\""; }));
}

TEST_F(UIViews, TheApplicationsCloseSettlesOnceItsPagesClosed) {
  Eval<bool>(
      "globalThis.page = new Page(app); globalThis.outcome = 'pending';\n"
      "app.close().then((r) => { outcome = r; }); true");
  // The promise answers true, and by then the page has left app.views and the application's
  // registration is gone, so no further pumping is needed before the checks.
  ASSERT_TRUE(PumpUntil([&] { return Outcome("outcome") != "\"pending\""; }));
  EXPECT_EQ(Outcome("[outcome, app.views.length]"), "[true,0]");
  EXPECT_EQ(Registered(), 0);
}

TEST_F(UIViews, ARecordingHostHearsTheCallsInOrder) {
  Attach();
  Eval<bool>(
      "globalThis.ui = UI; globalThis.page = new Page(app); page.caption = 'Hello';\n"
      "page.height = '2ch'; page.width = '2ch'; page.left = '50%';\n"
      "page.close((e) => { e.cancel = true; }); page.dispose(); true");
  // Lets the cancelling handler answer the dispose while it is still set. Its refusal means the
  // host is not asked to close, so the log has no "Close(Page)" between the two EventChanged
  // entries.
  Pump();
  Eval<bool>(
      "page.close(); page.showModal('OK', 'Cancel'); ui.lock(); ui.confirm('sure?'); ui.unlock();\n"
      "ui.sessions[1].sendMessage('hi'); true");
  // Runs the queued show now, so "Show(Page,OK,Cancel)" is noted before the confirm that the next
  // expression makes. Without it the order of those two entries would not be settled.
  Pump();
  EXPECT_EQ(Outcome("[page.hwnd, page.cursor, page.tabOrder, page.bounds, ui.hwnd, ui.cursor, ui.confirm('x')]"),
            "[42,3,4,{\"left\":2,\"top\":2,\"width\":10,\"height\":20},5,3,true]");
  // The handler was removed above and the host agrees to the close, so this dispose goes through
  // and yields the last four entries, from "Close(Page)" to "DestroyView(Page)".
  Eval<bool>("page.dispose(); delete globalThis.ui; true");
  EXPECT_EQ(host->calls, (std::vector<std::string>{
                             "CreateView(Page,0,1,1)",
                             "SetCaption(Page,Hello)",
                             "SetHeight(Page,34)",
                             "SetWidth(Page,14)",
                             "SetLeft(Page,100)",
                             "EventChanged(Page,close,f)",
                             "EventChanged(Page,close,nil)",
                             "LockUI()",
                             "Call(nil,confirm,1)",
                             "UnlockUI()",
                             "SendMessage(9,hi)",
                             // showModal shows the page from the main thread's queue, never
                             // inside the call.
                             "Show(Page,OK,Cancel)",
                             "Call(nil,confirm,1)",
                             "Close(Page)",
                             "SetVisible(Page,0)",
                             "BeforeDestroyView(Page)",
                             "DestroyView(Page)",
                         }));
  // With a host the host reports the close: the promise of showModal waits for it.
  ASSERT_TRUE(static_cast<bool>(host->pendingShow));
  // Releases the callback here; left in place it would live until the fixture object itself is
  // destroyed, after TearDown.
  host->pendingShow = nullptr;
}

TEST_F(UIViews, AViewsFontStyleIsReadFromTheHostAndSentToItFlagByFlag) {
  Attach();
  Eval<bool>("globalThis.page = new Page(app); true");
  ASSERT_NE(host->lastView, nullptr);
  // Takes a counted reference, since the host's pointer does not keep the view alive.
  RefPtr<TUIView> view(host->lastView);
  TUIFont* font = view->GetFont();
  TUIFontStyle* style = font->GetStyle();
  EXPECT_TRUE(style->GetItalic()) << "the host's answer";
  EXPECT_FALSE(style->GetBold());
  style->SetBold(true);
  style->SetStrikeout(true);
  font->SetSize(12);
  // A style assigned to the font goes flag by flag; a fresh style after the old one was
  // dropped goes to the host as well.
  RefPtr<TUIFontStyle> plain(New<TUIFontStyle>());
  plain->SetUnderline(true);
  // Assigning a style sends its four flags as separate calls, including those that are false: bold
  // 0, italic 0, underline 1, strikeout 0. With the three direct settings before and the one
  // italic call after, this makes the eight entries expected below; dropping the style with
  // nullptr adds none.
  font->SetStyle(plain.get());
  font->SetStyle(nullptr);
  font->GetStyle()->SetItalic(false);
  EXPECT_EQ(host->fonts, (std::vector<std::string>{"Page,bold=1", "Page,strikeout=1", "Page,size=12",
                                                   "Page,bold=0", "Page,italic=0", "Page,underline=1",
                                                   "Page,strikeout=0", "Page,italic=0"}));
  // Once the view has let go of its font, a style that is still held keeps its own flags.
  RefPtr<TUIFontStyle> kept(font->GetStyle());
  // The cast relies on a view's font being a TUIViewFont, the class that offers Detach. The host
  // still answers italic for whoever asks, so the false read from the kept style below shows that
  // it is not consulted any more.
  static_cast<TUIViewFont*>(font)->Detach();
  host->fonts.clear();
  kept->SetBold(true);
  EXPECT_TRUE(kept->GetBold());
  EXPECT_FALSE(kept->GetItalic());
  EXPECT_TRUE(host->fonts.empty());
  Eval<bool>("page.dispose(); true");
}

TEST_F(UIViews, AFontStyleGoesToTheViewOfTheFontItIsMadeFor) {
  Attach();
  Eval<bool>("globalThis.page = new Page(app); true");
  ASSERT_NE(host->lastView, nullptr);
  RefPtr<TUIView> view(host->lastView);
  RefPtr<TUIFont> plain(New<TUIFont>(context(), nullptr));
  EXPECT_EQ(plain->GetStyle()->js_context(), context()) << "a font's own style is bound to its context";
  EXPECT_EQ(view->GetFont()->GetStyle()->js_context(), context());
  // Three fonts to build a style for: one that leads to the host, one that belongs to no view, and
  // none at all. The last two must work as plain stores of flags.
  const struct {
    const char* what;
    TUIFont* font;
    bool reachesHost;
  } rows[] = {
      {"the view's font", view->GetFont(), true},
      {"a font of no view", plain.get(), false},
      {"no font", nullptr, false},
  };
  for (const auto& row : rows) {
    // Each row compares the complete list, so entries of the row before have to go.
    host->fonts.clear();
    RefPtr<TUIFontStyle> style(New<TUIViewFontStyle>(context(), nullptr, row.font));
    EXPECT_EQ(style->GetItalic(), row.reachesHost) << row.what << ": the host answers italic";
    style->SetBold(true);
    EXPECT_EQ(host->fonts, row.reachesHost ? std::vector<std::string>{"Page,bold=1"} : std::vector<std::string>{})
        << row.what;
    // The host leaves bold untouched when asked for a font, so true here comes from the value just
    // set, with or without a host behind the style.
    EXPECT_TRUE(style->GetBold()) << row.what;
  }
  Eval<bool>("page.dispose(); true");
}

TEST_F(UIViews, UnhandledInputTravelsUpTheTreeToTheApplication) {
  Attach();
  Eval<bool>(
      "globalThis.seen = []; globalThis.page = new Page(app); globalThis.box = new View('', 'Box', page);\n"
      "page.click((e) => { seen.push('page:' + e.x + ',' + e.y + ':' + (e.target === page)); });\n"
      "app.click((e) => { seen.push('app:' + e.x + ',' + e.y); }); true");
  // The box is reached through the tree, as the first child of the first top-most view; it was
  // given page as its parent in the script above.
  TUIView* box = app->TopmostViews().at(0)->Children().at(0).get();
  TOutcome clicked, keyed, focused;
  // The box has no handler: the page hears the point as the host translates it, then the
  // application (the page's handler left "handled" false) with the page's record.
  box->Click(TMouseEventArg::Create(box, 1, 2, true, false, false, false, false, false), clicked.Done(),
             clicked.Error());
  ASSERT_TRUE(PumpUntil([&] { return clicked.Reported(); }));
  EXPECT_EQ(Outcome("seen"), "[\"page:11,22:true\",\"app:11,22\"]");
  // Keys never reach the application; without handlers the caller hears false at once.
  EXPECT_FALSE(box->KeyDown(TKeyEventArg::Create(box, 13, "Enter", false, false, false), keyed.Flag(), keyed.Error()));
  // Unlike the focus call below, a key that nobody handles does report, with the value false.
  EXPECT_EQ(keyed.values, std::vector<std::string>{"false"});
  // Focus without a handler calls nothing back.
  EXPECT_FALSE(box->Focus(focused.Value(), focused.Error()));
  // Gives a late callback the chance to arrive, so the check that nothing was reported covers the
  // queue as well.
  Pump();
  EXPECT_FALSE(focused.Reported());
  EXPECT_TRUE(clicked.errors.empty());
  // The click handler sits on the application and box is a global of this test, so both are
  // cleared here.
  Eval<bool>("app.click(); delete globalThis.box; true");
}

// Without a success callback a view's handler runs synchronously: its value is the answer,
// and its error reaches the error callback given and the caller as well.
TEST_F(UIViews, FireEventWithoutSuccessCallbackPassesTheErrorCallbackToTheCall) {
  Eval<bool>("globalThis.page = new Page(app); true");
  TUIView* page = app->TopmostViews().at(0);
  page->Event("sum", Handler("(function (a, b) { return a + b; })").get());
  TOutcome summed;
  // The null success callback selects the synchronous path, so 2 + 3 comes back as the return
  // value 5 and the error callback stays silent.
  EXPECT_EQ(page->FireEvent("sum", {Variant(int32_t{2}), Variant(int32_t{3})}, nullptr, summed.Error()).AsInteger(),
            5);
  EXPECT_FALSE(summed.Reported());
  page->Event("fail", Handler("(() => { throw new Error('view handler failed'); })").get());
  TOutcome failed;
  EXPECT_THAT(test::ThrownMessage([&] { page->FireEvent("fail", {}, nullptr, failed.Error()); }),
              ::testing::HasSubstr("view handler failed"));
  ASSERT_EQ(failed.errors.size(), 1u);
  EXPECT_THAT(failed.errors[0], ::testing::HasSubstr("view handler failed"));
  // Passing nullptr removes a handler, which lets go of the script functions before the teardown.
  page->Event("sum", nullptr);
  page->Event("fail", nullptr);
}

// A view's context menu handler answers synchronously: a promise is refused as it is
// returned, without waiting for it.
TEST_F(UIViews, AContextMenuHandlerThatReturnsAPromiseIsRefusedUnawaited) {
  Eval<bool>("globalThis.page = new Page(app); true");
  TUIView* page = app->TopmostViews().at(0);
  // Sets the handler from script, then asks for the menu from C++ with the pointer at (3,4) and
  // collects the labels. Errors from ContextMenu pass through to the caller, which the refusal
  // checks depend on.
  const auto menu = [&](const std::string& handler) {
    Eval<bool>("page.contextMenu(" + handler + "); true");
    std::vector<std::string> labels;
    for (const RefPtr<ICommand>& command :
         page->ContextMenu(TMouseEventArg::Create(page, 3, 4, false, true, false, false, false, false)))
      labels.push_back(command->Label());
    return labels;
  };
  EXPECT_EQ(menu("(e) => [{ label: 'At ' + e.x, command() {} }]"), std::vector<std::string>{"At 3"});
  // The second promise never settles, so an implementation that waited for the result would hang
  // here instead of failing with the message.
  for (const char* promising : {"async () => []", "() => new Promise(() => {})"}) {
    SCOPED_TRACE(promising);
    EXPECT_EQ(test::ThrownMessage([&] { menu(promising); }), "contextMenu handler cannot return a promise.");
  }
  Eval<bool>("page.contextMenu(undefined); true");
}

// A margin side that was never set reads Null without a host and the host's pixels with one;
// a side that was set reads as it was set.
TEST_F(UIViews, UnsetMarginsAreNullWithoutAHostAndTheHostsPixelsWithOne) {
  Eval<bool>("globalThis.page = new Page(app); true");
  const std::string sides = "(m => [m.left, m.top, m.right, m.bottom])(page.margins)";
  EXPECT_EQ(Outcome(sides), "[null,null,null,null]");
  // The page already exists when the host arrives, which shows that unset sides are looked up at
  // the time of reading rather than when the view is made.
  Attach();
  EXPECT_EQ(Outcome(sides), "[5,6,7,8]");
  Eval<bool>("page.margins.left = '10%'; page.margins.bottom = 3; true");
  EXPECT_EQ(Outcome(sides), "[\"10%\",6,7,3]");
  Detach();
  // Top and right fall back to null, so the host's 6 and 7 were not stored in the view, while the
  // two sides that were set keep their values.
  EXPECT_EQ(Outcome(sides), "[\"10%\",null,null,3]");
}

TEST_F(UIViews, ProxiesDoNotReachAManagerThatIsGone) {
  RefPtr<TRecordingHost> sink(New<TRecordingHost>());
  // A manager of its own, not the session's shared one, so the test can release it while the
  // proxies are still held.
  RefPtr<TUIManager> manager(New<TUIManager>(&session().CachesAndSettings()));
  manager->Sync(static_cast<IUISessionEvents*>(sink.get()));
  const Variant sessions = manager->Sessions();
  ASSERT_TRUE(sessions.IsArray());
  RefPtr<TUISession> first(TTypeHelper::VariantAsObject<TUISession>(sessions[0]));
  ASSERT_NE(first, nullptr);
  RefPtr<TUIToolbar> toolbar(manager->Toolbar());
  EXPECT_EQ(manager->Toolbar(), toolbar.get());
  toolbar->Visible(false);
  // Repeating the same value is not passed on: the two calls leave one "ToolbarVisible(0)" in the
  // log.
  toolbar->Visible(false);
  first->SendMessage("before");
  manager->StatusBar()->Visible(false);
  // A status bar change sends both the visibility and the text, so the first call gives
  // "StatusBar(0,)" and this one "StatusBar(0,busy)".
  manager->StatusBar()->Status("busy");
  // Lets go of the manager while the session and toolbar proxies live on. Later calls on them must
  // neither crash nor reach the sink, though the toolbar still remembers the value it is given.
  manager = nullptr;
  first->SendMessage("after");
  toolbar->Visible(true);
  EXPECT_TRUE(toolbar->Visible());
  EXPECT_EQ(sink->calls, (std::vector<std::string>{"ToolbarVisible(0)", "SendMessage(7,before)", "StatusBar(0,)",
                                                   "StatusBar(0,busy)"}));
}

// Without an application the view is refused with the text that shows a custom page's
// constructor; with the implementation class and the application it is made.
TEST_F(UIViews, TheRefusalWithoutAnApplication) {
  // The message names the class actually constructed, Mine, followed by the script base class in
  // brackets; constructing TopmostView itself gives the same name twice.
  EXPECT_EQ(Outcome("(() => { class Mine extends TopmostView { constructor(app) { super('Demo.Views.Mine'); } } "
                    "return new Mine(app); })()"),
            "Error: Mine (TopmostView) object cannot be created without application as parameter. If you have "
            "created a custom Page or View, please check if your constructor is correct like: constructor( app ) { "
            "super(app); ... }!");
  EXPECT_EQ(Outcome("(() => { class Mine extends TopmostView { constructor(app) { super('Demo.Views.Mine', app); } }"
                    " const view = new Mine(app); const made = view instanceof TopmostView && view.parent === app;"
                    " view.dispose(); return made; })()"),
            "true");
  // The implementation class comes first: an application in its place is refused.
  EXPECT_EQ(Outcome("(() => { class Mine extends TopmostView { constructor(app) { super(app); } } return new Mine(app);"
                    " })()")
                .rfind("Error: Expected js type is UTF8 String", 0),
            0u);
}

}  // namespace
}  // namespace velmoran::testing
