// The script class Timer: ticks on the main thread with the timer as `this`, start, stop and
// clear, the refused arguments, an error of the callback reported, the session-wide switch,
// and the end of a context with timers left running.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app_engine_fixture.h"
#include "client/binding/engine/type_helper.h"
#include "client/script_api/system/timer_js.h"
#include "client/application/ui/ui_manager.h"
#include "common/base/var_utils.h"
#include "script_class_rows.h"
#include "support/view_events_stub.h"

using namespace velmoran;
using ::testing::HasSubstr;

namespace {

using velmoran::testing::AppEngineTest;
using velmoran::testing::AppReports;
using velmoran::testing::ClearAppReports;
using velmoran::testing::TViewEventsStub;

[[maybe_unused]] const bool kRegistered = velmoran::testing::AddAppEngineRegistration(
    [](Tv8Engine* engine) { velmoran::testing::RegisterScriptClassRows(*engine, {"Timer"}); });

class TimerClassTest : public AppEngineTest {
protected:
  void TearDown() override {
    session().developer = false;
    AppEngineTest::TearDown();
  }
  // Pumps until the script condition holds. Ticks come in whole steps of 100 ms; the bound
  // only ends a test that would otherwise hang.
  bool PumpUntilScript(const std::string& condition) {
    for (int i = 0; i < 60000; ++i) {
      if (Eval<bool>(condition)) return true;
      Pump();
    }
    return false;
  }
  RefPtr<TTimerJS> Native(const std::string& expression) {
    return RefPtr<TTimerJS>(TTypeHelper::VariantAsObject<TTimerJS>(Eval<Variant>(expression)));
  }
  // The statements' result as text, or "error: " and the message they raised.
  std::string Run(const std::string& statements) {
    return Eval<std::string>("(() => { try { " + statements + " } catch (e) { return 'error: ' + e.message; } })()");
  }
};

TEST_F(TimerClassTest, TicksWithTheTimerAsThisUntilItIsCleared) {
  Eval<Variant>(
      "globalThis.ticks = [];"
      "globalThis.t = new Timer(1, function () { ticks.push(this === t); if (ticks.length === 3) this.clear(); });"
      "t.start();");
  RefPtr<TTimerJS> timer = Native("t");
  ASSERT_TRUE(timer);
  EXPECT_EQ(TTimerJS::RunningCount(session().ScriptHost()), 1);
  ASSERT_TRUE(PumpUntilScript("ticks.length === 3"));
  EXPECT_EQ(Eval<std::string>("JSON.stringify(ticks)"), "[true,true,true]");
  EXPECT_TRUE(timer->IsCleared());
  EXPECT_EQ(TTimerJS::RunningCount(session().ScriptHost()), 0) << "a run whose timers are cleared can end";
  EXPECT_EQ(TTimerJS::UnclearedCount(session().ScriptHost()), 0);
  EXPECT_EQ(Run("t.start(); return 'started';"), "error: Timer is already cleared, therefeore cannot be started.");
  EXPECT_TRUE(AppReports().empty());
}

TEST_F(TimerClassTest, StartStopAndClearKeepTheCounts) {
  Eval<Variant>("globalThis.a = new Timer(60000, () => 0); globalThis.zero = new Timer(0, () => 0);");
  RefPtr<TTimerJS> a = Native("a"), zero = Native("zero");
  EXPECT_EQ(TTimerJS::UnclearedCount(session().ScriptHost()), 2);
  const struct {
    const char* statement;
    bool running;
    int32_t strong;
    int32_t runningCount;
  } steps[] = {
      {"a.start()", true, 1, 1},
      {"a.start()", true, 1, 1},  // a second start changes nothing
      {"a.stop()", false, 0, 0},
      {"a.stop()", false, 0, 0},
      {"a.start()", true, 1, 1},
      {"zero.start()", true, 1, 1},  // an interval of 0 never ticks: not counted as running
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.statement);
    Eval<Variant>(s.statement);
    EXPECT_EQ(a->IsRunning(), s.running);
    EXPECT_EQ(a->js_strong_counter(), s.strong);
    EXPECT_EQ(TTimerJS::RunningCount(session().ScriptHost()), s.runningCount);
  }
  EXPECT_FALSE(zero->IsRunning());
  Eval<Variant>("a.clear(); zero.clear(); a.clear();");
  EXPECT_TRUE(a->IsCleared());
  EXPECT_EQ(a->js_strong_counter(), 0) << "a cleared timer can be collected";
  EXPECT_EQ(TTimerJS::RunningCount(session().ScriptHost()), 0);
  EXPECT_EQ(TTimerJS::UnclearedCount(session().ScriptHost()), 0) << "clearing twice counts once";
}

TEST_F(TimerClassTest, RefusesWhatIsNotAnIntervalOrAFunction) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"'1000', () => 0", "Timer needs its interval as a number of milliseconds, 0 or more."},
      {"-1, () => 0", "Timer needs its interval as a number of milliseconds, 0 or more."},
      {"NaN, () => 0", "Timer needs its interval as a number of milliseconds, 0 or more."},
      {"100, 5", "Timer needs a function as its callback."},
      {"100", "Timer needs a function as its callback."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run(std::string("new Timer(") + c.arguments + "); return 'made';"), std::string("error: ") + c.message);
  }
  EXPECT_EQ(TTimerJS::UnclearedCount(session().ScriptHost()), 0);
}

TEST_F(TimerClassTest, AnErrorOfTheCallbackReachesTheErrorCallbackAndTheTimerGoesOn) {
  Eval<Variant>(
      "globalThis.calls = 0;"
      "globalThis.t = new Timer(1, function () { calls += 1; if (calls === 1) throw new Error('tick failed');"
      " this.clear(); });"
      "t.start();");
  ASSERT_TRUE(PumpUntilScript("calls === 2"));
  const auto reports = AppReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, 2);
  EXPECT_THAT(reports[0].second, HasSubstr("tick failed"));
}

TEST_F(TimerClassTest, TicksCallNothingWhileTheSessionsTimersAreDisabled) {
  Eval<Variant>("globalThis.calls = 0; globalThis.t = new Timer(60000, () => { calls += 1; });");
  RefPtr<TTimerJS> timer = Native("t");
  TTimerJS::DisableAll(session().ScriptHost());
  timer->OnTimer();
  EXPECT_EQ(Eval<int32_t>("calls"), 0);
  TTimerJS::EnableAll(session().ScriptHost());
  timer->OnTimer();
  EXPECT_EQ(Eval<int32_t>("calls"), 1);
  Eval<Variant>("t.clear()");
  timer->OnTimer();
  EXPECT_EQ(Eval<int32_t>("calls"), 1) << "a cleared timer calls nothing";
}

// Timers left behind go with their context: they stop, let go of their callbacks and, in
// developer mode, the first of them shows how many were left uncleared, once, through the
// alert of the user-interface manager's host (not the error callback).
TEST_F(TimerClassTest, TheEndOfTheContextClearsItsTimers) {
  RefPtr<TViewEventsStub> host(New<TViewEventsStub>());
  GetUIManager(&session().CachesAndSettings())->Sync(static_cast<IUIViewEvents*>(host.get()));
  for (const bool developer : {false, true}) {
    SCOPED_TRACE(developer ? "developer mode" : "no developer mode");
    session().developer = developer;
    host->dialogs.clear();
    Eval<Variant>(
        "globalThis.running = new Timer(60000, () => 0); running.start();"
        "globalThis.idle = new Timer(60000, () => 0);"
        "new Timer(10, () => 0).clear();");
    RefPtr<TTimerJS> running = Native("running"), idle = Native("idle");
    ClearAppReports();
    session().JSContextDestroy();
    EXPECT_TRUE(running->IsCleared());
    EXPECT_TRUE(idle->IsCleared());
    EXPECT_EQ(TTimerJS::RunningCount(session().ScriptHost()), 0);
    running->OnTimer();  // a tick still queued calls nothing
    EXPECT_TRUE(AppReports().empty());
    if (developer) {
      ASSERT_EQ(host->dialogs.size(), 1u);
      EXPECT_EQ(host->dialogs[0].name, "alert");
      ASSERT_EQ(host->dialogs[0].args.size(), 1u);
      const std::string text = V2Str(host->dialogs[0].args[0]);
      EXPECT_THAT(text, HasSubstr("There are 2 Timer(s) that are not cleared!\r\nClass Timer and "));
      EXPECT_THAT(text, HasSubstr("respectivery in app/view Close event."));
    } else {
      EXPECT_TRUE(host->dialogs.empty());
    }
    // A new context: its timers run again.
    session().JSContextCreate(false);
    Eval<Variant>("globalThis.again = new Timer(60000, () => 0); again.start();");
    EXPECT_EQ(TTimerJS::RunningCount(session().ScriptHost()), 1);
    EXPECT_EQ(TTimerJS::UnclearedCount(session().ScriptHost()), 1);
    Eval<Variant>("again.clear()");
  }
  GetUIManager(&session().CachesAndSettings())->Sync(static_cast<IUIViewEvents*>(nullptr));
}

// Without a host (no manager, or a manager without its view sink) the warning has nowhere
// to go: the error callback hears nothing, and no manager is made for it.
TEST_F(TimerClassTest, TheWarningWithoutAHostShowsNothing) {
  session().developer = true;
  const bool hadManager = ExistingUIManager(&session().CachesAndSettings()) != nullptr;
  if (hadManager) ExistingUIManager(&session().CachesAndSettings())->Sync(static_cast<IUIViewEvents*>(nullptr));
  Eval<Variant>("globalThis.left = new Timer(60000, () => 0);");
  ClearAppReports();
  session().JSContextDestroy();
  EXPECT_TRUE(AppReports().empty());
  EXPECT_EQ(ExistingUIManager(&session().CachesAndSettings()) != nullptr, hadManager);
  session().JSContextCreate(false);
}

}  // namespace
