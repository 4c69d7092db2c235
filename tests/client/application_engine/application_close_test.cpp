// The close protocol of an application instance: its close handler, the countdown over its
// top-most views, forced closing and the check for visible views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_instance_fixture.h"

namespace velmoran::testing {
namespace {

using TMode = TTestView::TMode;

// The fixture holds one script application and the lists in which views and callbacks leave their
// trace. A test adds views with View(), starts closing with Close() and compares `asked`, `closed`
// and `kept`. HandlersStay() shows whether the close went through, as a completed close is
// expected to drop the handlers of the application.
class ApplicationClose : public AppInstanceTest {
protected:
  void SetUp() override {
    AppInstanceTest::SetUp();
    app = Construct("globalThis.calls = [];\nglobalThis.app = new (class Demo extends __app {})()");
    ASSERT_NE(app, nullptr);
    // No test here fires the click; the handler exists so that HandlersStay() has something to
    // find.
    app->Click(Handler("(() => {})").get());
  }
  void TearDown() override {
    // Members are destroyed only after TearDown has returned, so without this line the view
    // references would outlast the teardown of the base fixture.
    views.clear();
    AppInstanceTest::TearDown();
  }
  // The vector keeps a reference, so the raw pointer stays usable until `views` is cleared, even
  // after the application has released the view.
  TTestView* View(const std::string& name, TMode mode) {
    views.emplace_back(New<TTestView>(app.get(), name, &asked, mode));
    return views.back().get();
  }
  // Closes the application, noting the outcome in `closed` and `kept`.
  bool Close() {
    // True is expected only when the close handler cancels before firing returns. A failure goes
    // to `outcome`, which leaves both lists empty.
    return app->Close([this] { closed.push_back("closed"); }, [this] { kept.push_back("kept"); }, outcome.Error());
  }
  bool HandlersStay() { return app->EventExists("click"); }

  RefPtr<TApplication> app;
  std::vector<RefPtr<TTestView>> views;
  std::vector<std::string> asked;  // the views in the order they were asked to close
  std::vector<std::string> closed, kept;
  TOutcome outcome;
};

TEST_F(ApplicationClose, WithoutHandlerAndViewsItClosesAtOnce) {
  // False means "not cancelled" and therefore goes together with an entry in `closed`.
  EXPECT_FALSE(Close());
  EXPECT_EQ(closed, std::vector<std::string>{"closed"});
  EXPECT_TRUE(kept.empty());
  EXPECT_FALSE(HandlersStay());
  // The callbacks are optional.
  EXPECT_FALSE(app->Close(nullptr, nullptr));
}

TEST_F(ApplicationClose, TheCloseHandlerDecides) {
  struct Case {
    const char* name;
    const char* handler;
    bool cancelled;
    std::vector<std::string> closed, kept;
  };
  const Case cases[] = {
      {"cancels", "((e) => { globalThis.calls.push(e.target.constructor.name); e.cancel = true; })", true, {},
       {"kept"}},
      {"lets close", "((e) => { globalThis.calls.push(e.target.constructor.name); })", false, {"closed"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    closed.clear();
    kept.clear();
    Eval<bool>("globalThis.calls = []; gc(); true");  // the stored instance outlives a collection
    // Both rounds share one application and a completed close takes its handlers away, so they are
    // set anew and the order of the cases does not matter.
    app->Click(Handler("(() => {})").get());
    app->Close(Handler(c.handler).get());
    EXPECT_EQ(Close(), c.cancelled);
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(HandlersStay(), c.closed.empty());
    // A single "Demo" shows that the handler ran once in this round and got the instance as its
    // target; a second run would give "Demo,Demo".
    EXPECT_EQ(Eval<std::string>("globalThis.calls.join()"), "Demo");
  }
  EXPECT_TRUE(outcome.errors.empty());
}

TEST_F(ApplicationClose, AHandlerThatCancelsLaterIsWaitedFor) {
  // The handler parks on a promise whose resolve function is put into globalThis.decide, so the
  // test chooses when `cancel` is set.
  app->Close(Handler("(async (e) => { await new Promise(r => { globalThis.decide = r; }); e.cancel = true; })").get());
  EXPECT_FALSE(Close()) << "not cancelled yet when firing returns";
  EXPECT_TRUE(kept.empty());
  Eval<bool>("globalThis.decide(); true");
  ASSERT_TRUE(PumpUntil([&] { return !kept.empty(); }));
  EXPECT_EQ(kept, std::vector<std::string>{"kept"});
  EXPECT_TRUE(closed.empty());
  EXPECT_TRUE(HandlersStay());
}

TEST_F(ApplicationClose, AFailingCloseHandlerKeepsTheApplicationOpen) {
  for (const char* handler : {"(() => { throw new Error('close failed'); })",
                              "(async () => { await null; throw new Error('close failed'); })"}) {
    SCOPED_TRACE(handler);
    // The outcome is shared by both rounds; without a fresh one the second round would count two
    // errors.
    outcome = TOutcome();
    TTestView* view = View("A", TMode::closesAtOnce);
    app->Close(Handler(handler).get());
    EXPECT_FALSE(Close());
    // The throwing handler fails during the call, the async one only after its await, so the wait
    // has to cover both.
    ASSERT_TRUE(PumpUntil([&] { return outcome.Reported(); }));
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_NE(outcome.errors[0].find("close failed"), std::string::npos) << outcome.errors[0];
    EXPECT_TRUE(closed.empty());
    EXPECT_TRUE(kept.empty());
    // The walk over the views starts only once the handler has succeeded, so a failure leaves them
    // unasked and unreleased.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(view->released, 0);
    EXPECT_TRUE(HandlersStay());
  }
}

TEST_F(ApplicationClose, TheViewsAreAskedLastToFirstAndTheLastReportCloses) {
  // With closesLater the test sends the reports itself and can look at the application between two
  // of them.
  TTestView* a = View("A", TMode::closesLater);
  TTestView* b = View("B", TMode::closesLater);
  TTestView* c = View("C", TMode::closesLater);
  EXPECT_FALSE(Close());
  EXPECT_EQ(asked, (std::vector<std::string>{"C", "B", "A"}));
  c->Report();
  b->Report();
  EXPECT_TRUE(closed.empty());
  EXPECT_TRUE(HandlersStay());
  EXPECT_EQ(app->TopmostViews(), std::vector<TUIView*>{a});
  // A view is released on its own report, not when the countdown ends.
  EXPECT_EQ(b->released, 1);
  a->Report();
  EXPECT_EQ(closed, std::vector<std::string>{"closed"});
  EXPECT_FALSE(HandlersStay());
  EXPECT_TRUE(app->TopmostViews().empty());
  for (TTestView* v : {a, b, c}) EXPECT_EQ(v->released, 1);
}

TEST_F(ApplicationClose, AViewThatNeverReportsKeepsTheApplicationOpen) {
  View("A", TMode::closesAtOnce);
  TTestView* stuck = View("B", TMode::neverCloses);
  EXPECT_FALSE(Close());
  // The stuck view is asked first and A still gets its turn, so the walk does not wait for an
  // answer.
  EXPECT_EQ(asked, (std::vector<std::string>{"B", "A"}));
  EXPECT_TRUE(closed.empty());
  EXPECT_TRUE(HandlersStay());
  EXPECT_EQ(app->TopmostViews(), std::vector<TUIView*>{stuck});
}

TEST_F(ApplicationClose, AViewThatLeavesWhileAskedDoesNotUpsetTheWalk) {
  TTestView* a = View("A", TMode::closesAtOnce);
  // B drops out of the top-most views while the walk is running; A, which comes after it, must be
  // neither skipped nor asked twice.
  View("B", TMode::leavesWhenAsked);
  View("C", TMode::closesAtOnce);
  EXPECT_FALSE(Close());
  EXPECT_EQ(asked, (std::vector<std::string>{"C", "B", "A"}));
  // B's departure must count like a report, or the countdown over the three views would not reach
  // its end.
  EXPECT_EQ(closed, std::vector<std::string>{"closed"});
  EXPECT_TRUE(app->TopmostViews().empty());
  EXPECT_EQ(a->released, 1);
}

TEST_F(ApplicationClose, ForceCloseReleasesTheViewsWithoutAskingThem) {
  TTestView* a = View("A", TMode::closesAtOnce);
  TTestView* b = View("B", TMode::closesAtOnce);
  app->ForceClose();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(a->released, 1);
  EXPECT_EQ(b->released, 1);
  // The fixture's references keep both views alive, so they remain listed after their release, and
  // the handlers stay as long as they do.
  EXPECT_EQ(app->TopmostViews().size(), 2u);
  EXPECT_TRUE(HandlersStay());

  // With the last references gone, the next ForceClose() is expected to find no views and to
  // remove the handlers.
  views.clear();
  app->ForceClose();
  EXPECT_FALSE(HandlersStay());
}

TEST_F(ApplicationClose, AfterAClosedCloseHandlerAFurtherCloseDoesNothing) {
  app->Close(Handler("(() => {})").get());
  EXPECT_FALSE(Close());
  EXPECT_EQ(closed, std::vector<std::string>{"closed"});
  // False alone would look like another successful close; the unchanged `closed` shows that no
  // callback ran.
  EXPECT_FALSE(Close());
  EXPECT_EQ(closed, std::vector<std::string>{"closed"});
  EXPECT_TRUE(kept.empty());
}

TEST_F(ApplicationClose, CheckVisibleTopMostViews) {
  // An application without views passes the check; only views that are all invisible make it fail.
  EXPECT_TRUE(app->CheckVisibleTopMostViews());
  TTestView* a = View("A", TMode::closesAtOnce);
  TTestView* b = View("B", TMode::closesAtOnce);
  a->visible = false;
  EXPECT_TRUE(app->CheckVisibleTopMostViews());
  EXPECT_TRUE(AppReports().empty());
  b->visible = false;
  EXPECT_FALSE(app->CheckVisibleTopMostViews());
  // One entry in the list means that the failing check reported once.
  EXPECT_EQ(AppReports(), (std::vector<std::pair<int32_t, std::string>>{
                              {2, "All application's top-most views are invisible! To make Page/Dialog view visible "
                                  "call Show() method."}}));
}

}  // namespace
}  // namespace velmoran::testing
