/*
 * Drives script callbacks from thread timers and keeps the session's timer counts in step. _new
 * checks the script's arguments; the constructor binds the timer to its context and holds the
 * callback; Start and Stop switch the thread timer together with the hold on the script object. A
 * script's clear, the destructor and the end of the context all finish in Clear, which takes
 * effect once per timer. The timers share one state object, through which a context's end silences
 * ticks and lets the first timer cleared afterwards report the rest.
 */
#include "client/script_api/system/timer_js.h"

#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "client/application/ui/ui_manager.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/engine/v8_context.h"
#include "client/marshalling/script_calls.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "communication/thread_timer.h"

namespace velmoran {

namespace {

constexpr const char* kIntervalRefused = "Timer needs its interval as a number of milliseconds, 0 or more.";
constexpr const char* kCallbackRefused = "Timer needs a function as its callback.";
constexpr const char* kStartAfterClear = "Timer is already cleared, therefeore cannot be started.";

// The clone flag is refreshed on each access because ContextDestroyed, which depends on it, has no
// session to ask.
std::shared_ptr<TScriptTimerState> StateOf(TSessionScriptHost& session) {
  TScriptTimers& timers = session.Extension<TScriptTimers>();
  timers.State()->clone = session.IsClone();
  return timers.State();
}

}  // namespace

const char* const TTimerJS::kPendingTimersWarning =
    "There are %d Timer(s) that are not cleared!\r\n"
    "Class Timer and setInterval() function require coresponding Clear method to be called. Otherwise app/view "
    "object, where timer was instantiated, will not be released when closed.\r\n"
    "This will lead to increased memory usage and possible unexpected program behaviour.\r\n"
    "Suggestion: Call timer.Clear() or clearInterval() respectivery in app/view Close event.";

// --- TScriptTimers

void TScriptTimers::ContextCreating() {
  // The running count is not reset here: each timer takes its own share back through UpdateRunning
  // when it stops.
  fState->enabled = true;
  fState->warnOnDestroy = false;
  fState->uncleared = 0;
}

void TScriptTimers::ContextDestroyed() {
  if (fState->clone) return;
  fState->warnOnDestroy = true;
  fState->enabled = false;
}

// --- TTimerJS

TTimerJS::TTimerJS(TSessionScriptHost* session, uint32_t interval, RefPtr<Tv8Callable> callback)
    : Tv8Object(session),
      fSession(session),
      fState(StateOf(*session)),
      fCallback(std::move(callback)),
      fInterval(interval) {
  if (Tv8Context* context = js_context()) Bind(context);
  // Keeps the function from being collected while only this timer refers to it; Clear makes the
  // matching MakeWeak call.
  Tv8ObjectHelper::MakeStrong(fCallback.get());
  fTimer = std::make_unique<TThreadTimer>();
  fTimer->SetInterval(interval);
  fTimer->SetOnTimer([this](TThreadTimer*) { OnTimer(); });
  // Counted last: if an earlier step throws, no destructor runs, and the count must not include a
  // timer that was never made.
  ++fState->uncleared;
}

TTimerJS::~TTimerJS() {
  // Unbinding comes first so that the context's end cannot call into an object being destroyed.
  // The warning precedes Clear, which would already have lowered the count by this timer.
  Unbind();
  WarnOfPendingTimers();
  Clear();
}

TTimerJS* TTimerJS::_new(Tv8Context* context, const Variant& interval, const Variant& callback) {
  auto& session = ScriptRole<TSessionScriptHost>(context);
  if (!VarTypeIsNumeric(interval.Type())) RaiseScriptRefusal(kIntervalRefused);
  const double milliseconds = V2Float(interval);
  // NaN compares false with everything, so the test for negative numbers alone would let it
  // through.
  if (std::isnan(milliseconds) || milliseconds < 0) RaiseScriptRefusal(kIntervalRefused);
  constexpr double kLongest = std::numeric_limits<uint32_t>::max();
  // Converting a double beyond the range of uint32_t is undefined, hence the cap: 5000000000 and
  // infinity become 4294967295. Fractions are cut off, so 2.7 gives 2, and 0.5 gives 0, an
  // interval that does not tick.
  const auto whole = static_cast<uint32_t>(milliseconds < kLongest ? milliseconds : kLongest);
  RefPtr<Tv8Callable> function(TTypeHelper::VariantAsObject<Tv8Callable>(callback));
  if (!function) RaiseScriptRefusal(kCallbackRefused);
  return New<TTimerJS>(&session, whole, std::move(function));
}

void TTimerJS::Start() {
  if (!fTimer) RaiseScriptRefusal(kStartAfterClear);
  if (!fTimer->Enabled()) fTimer->SetEnabled(true);
  // Taken only when there is no hold yet: Stop releases one, so a second start must not add
  // another that would keep the object alive for good.
  if (js_strong_counter() == 0) Tv8ObjectHelper::MakeStrong(this);
  UpdateRunning();
}

void TTimerJS::Stop() {
  if (fTimer) fTimer->SetEnabled(false);
  if (js_strong_counter() > 0) Tv8ObjectHelper::MakeWeak(this);
  UpdateRunning();
}

void TTimerJS::Clear() {
  // Runs even when already cleared, but the test after it ends a second call before the uncleared
  // count could fall twice.
  Stop();
  if (!fTimer) return;
  --fState->uncleared;
  Tv8ObjectHelper::MakeWeak(fCallback.get());
  fCallback = nullptr;
  // Also from inside this timer's own tick: the thread timer lets its worker go first.
  fTimer.reset();
}

void TTimerJS::OnTimer() {
  if (!fState->enabled || !fCallback) return;
  // The callback may clear the timer and let go of itself: both stay until it returns.
  RefPtr<TTimerJS> self(this);
  RefPtr<Tv8Callable> callback = fCallback;
  // Taken before the call, since the error handlers below need the context even when the callback
  // has cleared this timer.
  Tv8Context* context = callback->js_context();
  if (!context) return;
  try {
    callback->CallAsFunction<Variant>(this, nullptr, nullptr);
  } catch (const Tv8Exception&) {
    // The script's error: the engine has handed it, with its position, to the context's
    // error callback already. The timer goes on.
  } catch (const std::exception& e) {
    context->Error(v8ekError, e.what());
  } catch (...) {
    context->Error(v8ekError, "The Timer callback failed.");
  }
}

void TTimerJS::ContextEnding() noexcept {
  // The warning needs both the session and the full count, so it comes before the other two steps.
  // The session is not owned and may go before this object; with the pointer null, the
  // destructor's own warning returns at once.
  WarnOfPendingTimers();
  Clear();
  fSession = nullptr;
}

void TTimerJS::WarnOfPendingTimers() noexcept {
  if (!fState->warnOnDestroy || !fSession || !js_context() || fState->uncleared <= 0) return;
  try {
    if (!fSession->RecordGateway().IsDeveloperMode()) return;
    const int32_t count = fState->uncleared;
    // Set to zero before the alert, so that a failing alert is not tried again by the next timer.
    // With three uncleared timers the first reports 3, and the clearing that follows takes the
    // count to -1, -2 and -3; the test for 0 or less keeps the others silent until ContextCreating
    // resets it.
    fState->uncleared = 0;
    // Shown by the host's alert dialog; without a user-interface manager or its host
    // nothing shows it.
    const std::string text = Format(kPendingTimersWarning, {Variant(count)});
    if (auto* session = dynamic_cast<TSessionCachesAndSettings*>(fSession))
      if (TUIManager* ui = ExistingUIManager(session)) ui->Alert(Variant(text));
  } catch (...) {
    // A warning that cannot be shown changes nothing.
  }
}

void TTimerJS::UpdateRunning() noexcept {
  // Only a change of state moves the shared count: two starts in a row add one, and a stop
  // followed by a clear takes one away. A timer started with interval 0 is enabled but not
  // counted, since nothing would come of waiting for it.
  const bool running = fTimer && fTimer->Enabled() && fTimer->Interval() != 0;
  if (running == fCountedRunning) return;
  fCountedRunning = running;
  fState->running += running ? 1 : -1;
}

void TTimerJS::EnableAll(TSessionScriptHost& session) { StateOf(session)->enabled = true; }
void TTimerJS::DisableAll(TSessionScriptHost& session) { StateOf(session)->enabled = false; }
void TTimerJS::ShowPendingTimersWarning(TSessionScriptHost& session, bool value) {
  StateOf(session)->warnOnDestroy = value;
}
int32_t TTimerJS::UnclearedCount(TSessionScriptHost& session) { return StateOf(session)->uncleared; }

int32_t TTimerJS::RunningCount(TSessionScriptHost& session) {
  const std::shared_ptr<TScriptTimerState> state = StateOf(session);
  // Started timers stay in the count while ticks are disabled, so the switch is checked here;
  // otherwise the main loop would wait for ticks that call nothing.
  return state->enabled ? state->running : 0;
}

void RegisterTimerChain(Tv8Engine& engine) {
  // Both constructor arguments are taken as Variants, so that _new sees what the script passed and
  // can refuse it with its own messages.
  ScriptClassOf<TTimerJS>(engine, "Timer")
      .New<Variant, Variant>(
          [](Tv8Context* context, const std::string&, void*, const Variant& interval, const Variant& callback) {
            return TTimerJS::_new(context, interval, callback);
          },
          "constructor( interval: number, callback: ()=>any )")
      .Function<void>("start", [](Tv8Context*, TTimerJS* timer) { timer->Start(); }, "start(): void")
      .Function<void>("stop", [](Tv8Context*, TTimerJS* timer) { timer->Stop(); }, "stop(): void")
      .Function<void>("clear", [](Tv8Context*, TTimerJS* timer) { timer->Clear(); }, "clear(): void");
}

}  // namespace velmoran
