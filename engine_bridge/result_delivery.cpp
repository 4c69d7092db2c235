#include "engine_bridge/result_delivery.h"

#include <chrono>
#include <optional>

#include "engine_bridge/context_record.h"
#include "engine_bridge/error_report.h"
#include "engine_bridge/event_wait.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/message_pump.h"
#include "engine_bridge/value_conversion.h"

namespace velmoran::v8bridge {

namespace {

constexpr int32_t kPumpPasses = 10;
// A pending promise is given up once nothing has been left that could settle it (no live
// event loop, no platform task) for this long.
constexpr auto kIdleBeforeGivingUp = std::chrono::milliseconds(500);

bool ConvertInto(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context,
                 v8::Local<v8::Value> value, TArg* record) {
  std::u16string error = ValueToRecord(isolate, context, value, record);
  if (error.empty()) return true;
  ReportFromText(call, isolate, context, error);
  return false;
}

void OnFulfilled(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* call = static_cast<TCallContext*>(info.Data().As<v8::External>()->Value());
  v8::Local<v8::Value> value;
  if (info.Length() > 0) value = info[0];
  CallHost(VELMORAN_V8_RECORD_GET(call, _on_success), ValueHandle(&value), VELMORAN_V8_RECORD_GET(call, _call_data));
  Pump(info.GetIsolate(), kPumpPasses);
}

void OnRejected(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* call = static_cast<TCallContext*>(info.Data().As<v8::External>()->Value());
  v8::Local<v8::Value> reason = info.Length() > 0 ? info[0] : v8::Undefined(isolate).As<v8::Value>();
  ReportFromMessage(call, isolate, isolate->GetCurrentContext(), v8::Exception::CreateMessage(isolate, reason));
}

void Ignore(const v8::FunctionCallbackInfo<v8::Value>&) {}

// Gives the promise a rejection handler: its rejection is the call's to report, not one that
// nobody handled (which Node.js would report once more).
void TakeRejection(v8::Local<v8::Context> context, v8::Local<v8::Promise> promise) {
  v8::Local<v8::Function> ignore;
  if (v8::Function::New(context, Ignore).ToLocal(&ignore)) (void)promise->Catch(context, ignore).IsEmpty();
}

// The number of uncaught errors reported in the context so far.
uint32_t UncaughtErrors(v8::Local<v8::Context> context) {
  ContextRecord* record = RecordOf(context);
  return record ? record->uncaught_errors : 0;
}

// Waits while the promise is pending, pumping between checks and blocking between pumps
// until the next event. Returns false when it gave up.
// An evaluation also stops once an error of script work was reported meanwhile: the trap
// around it has no other way to catch one.
bool WaitForPromise(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Promise> promise,
                    v8::TryCatch& trap, PromiseWait wait) {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> idle_since;
  const uint32_t uncaught = UncaughtErrors(context);
  const auto caught = [&] {
    return wait == PromiseWait::kUntilSettledOrCaught && (trap.HasCaught() || UncaughtErrors(context) != uncaught);
  };
  while (promise->State() == v8::Promise::kPending) {
    if (caught()) return true;
    bool busy = Pump(isolate, kPumpPasses);
    // Called from a microtask, the wait runs the microtasks itself: the pump's checkpoint
    // runs none there.
    if (RunQueuedMicrotasks(isolate, context) > 0) busy = true;
    if (promise->State() != v8::Promise::kPending) break;
    if (caught()) return true;
    // Busy or not, the wait is bounded: a pump that ran only platform tasks may leave a loop
    // that nothing keeps alive, whose descriptor might never wake an unbounded wait.
    int32_t timeout_ms = static_cast<int32_t>(kIdleBeforeGivingUp.count());
    if (busy) {
      idle_since.reset();
      // Inside a turn of the loop only the platform's tasks run, and they just did.
      if (InsideLoopTurn()) continue;
    } else {
      const Clock::time_point now = Clock::now();
      if (!idle_since) idle_since = now;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(kIdleBeforeGivingUp - (now - *idle_since));
      if (left.count() <= 0) return false;
      timeout_ms = static_cast<int32_t>(left.count());
    }
    WaitForEvents(isolate, -1, timeout_ms);
  }
  return true;
}

}  // namespace

bool DeliverResult(TCallContext* call, v8::Isolate* isolate, v8::Local<v8::Context> context, v8::TryCatch& trap,
                   v8::MaybeLocal<v8::Value> result, TArg* record, PromiseWait wait) {
  if (trap.HasCaught() || trap.HasTerminated()) {
    ReportFromTrap(call, isolate, context, trap);
    return false;
  }
  v8::Local<v8::Value> value;
  if (!result.ToLocal(&value)) value = v8::Local<v8::Value>();

  if (!VELMORAN_V8_RECORD_GET(call, _async)) {
    bool is_promise = !value.IsEmpty() && value->IsPromise();
    bool wants_promise = record && VELMORAN_V8_RECORD_GET(record, _v8VType) == kV8Promise;
    if (is_promise && !wants_promise && wait != PromiseWait::kNone) {
      v8::Local<v8::Promise> promise = value.As<v8::Promise>();
      TakeRejection(context, promise);
      if (!WaitForPromise(isolate, context, promise, trap, wait)) {
        ReportFromText(call, isolate, context,
                       u"The promise can never settle: the script has no pending work left");
        return false;
      }
      switch (promise->State()) {
        case v8::Promise::kFulfilled:
          return ConvertInto(call, isolate, context, promise->Result(), record);
        case v8::Promise::kRejected:
          ReportFromMessage(call, isolate, context, v8::Exception::CreateMessage(isolate, promise->Result()));
          return false;
        default:
          return true;  // still pending after a caught exception: nothing is delivered
      }
    }
    return ConvertInto(call, isolate, context, value, record);
  }

  SuccessCallback on_success = VELMORAN_V8_RECORD_GET(call, _on_success);
  void* call_data = VELMORAN_V8_RECORD_GET(call, _call_data);
  if (!value.IsEmpty() && value->IsPromise()) {
    v8::Local<v8::Promise> promise = value.As<v8::Promise>();
    switch (promise->State()) {
      case v8::Promise::kFulfilled: {
        v8::Local<v8::Value> fulfilled = promise->Result();
        CallHost(on_success, ValueHandle(&fulfilled), call_data);
        break;
      }
      case v8::Promise::kRejected:
        TakeRejection(context, promise);
        ReportFromMessage(call, isolate, context, v8::Exception::CreateMessage(isolate, promise->Result()));
        break;
      default: {
        v8::Local<v8::External> data = v8::External::New(isolate, call);
        v8::Local<v8::Function> fulfil, reject;
        if (v8::Function::New(context, OnFulfilled, data).ToLocal(&fulfil) &&
            v8::Function::New(context, OnRejected, data).ToLocal(&reject))
          promise->Then(context, fulfil, reject).IsEmpty();
        break;
      }
    }
    Pump(isolate, kPumpPasses);
    return true;
  }
  CallHost(on_success, ValueHandle(&value), call_data);
  return true;
}

}  // namespace velmoran::v8bridge
