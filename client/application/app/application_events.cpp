// The script handlers of an application instance and the built-in events that the host
// fires on it.
#include <memory>

#include "client/application/app/application.h"
#include "client/application/events/view_event_objects.h"
#include "client/application/ui/ui_view.h"
#include "client/binding/engine/script_error.h"
#include "client/marshalling/reporting_once.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/unawaited_call.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/script_host_objects.h"

namespace velmoran {

namespace {

// Handed to CommandsOf together with the handler's result, which can be a promise because
// FireEvent does not wait when it gets no callbacks.
constexpr const char* kContextMenuPromise = "contextMenu handler cannot return a promise.";

}  // namespace

// The pointer is borrowed from the dictionary: a caller that runs script or changes the handlers
// must take its own reference first. Null when there is no dictionary or no such name.
Tv8Object* TApplication::Event(const std::string& name) {
  Tv8Object* handler = nullptr;
  if (_events) _events->TryGetValue(name, handler);
  return handler;
}

// A null handler removes the entry. After handler f, setting g returns f, and setting null then
// returns g. Without a dictionary nothing is stored and the result is unassigned.
Variant TApplication::Event(const std::string& name, Tv8Object* handler) {
  if (!_events) return Variant();
  // The Variant holds the previous handler, which the dictionary lets go of below.
  const Variant previous = TTypeHelper::ObjectAsVariant(Event(name));
  if (handler)
    _events->AddOrSetValue(name, handler);
  else
    _events->Remove(name);
  return previous;
}

bool TApplication::EventExists(const std::string& name) { return _events && _events->ContainsKey(name); }

// Keeps the flag for the event in step with the dictionary entry; Event alone does not touch the
// flag. The name must be the same text that the firing method passes to FireEvent, or the handler
// is not found.
Variant TApplication::SetBuiltinEvent(TBuiltinEvent event, const char* name, Tv8Object* handler) {
  fBuiltinEventExists[event] = handler != nullptr;
  return Event(name, handler);
}

// CloseInternal calls this once no top-most view is left, before it reports the close; from then
// on FireEvent finds no handler.
void TApplication::RemoveAllEventHandlers() {
  if (_events) _events->Clear();
}

// The handler's value is returned only when both callbacks are empty; otherwise the result is
// unassigned and the value goes to onSuccess. With no handler neither callback is called, which is
// why the built-in events with callbacks test for a handler first and call onSuccess themselves.
Variant TApplication::FireEvent(const std::string& name, const std::vector<Variant>& args,
                                TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  Tv8Object* handler = Event(name);
  if (!handler) return Variant();
  // Holds the function through the call, as the handler may replace or remove itself while it
  // runs.
  RefPtr<Tv8Callable> function(dynamic_cast<Tv8Callable*>(handler));
  // Thrown to the caller directly, even when onError is given.
  if (!function) throw Exception("The handler of the event \"" + name + "\" is not a function.");
  if (!onSuccess && !onError) {
    // A promise that the handler returns is answered as it is, not waited for.
    return CallUnawaited(function.get(), this, args);
  }
  // With callbacks the call reports asynchronously, also when only an error callback is given.
  if (!onSuccess) onSuccess = [](const Variant&) {};
  RefPtr<TApplication> self(this);  // kept until the handler has reported
  CallReportingOnce(
      [&](TErrorCallback reportError) {
        function->CallAsFunction<Variant, Variant>(
            this, args, [self, onSuccess = std::move(onSuccess)](const Variant& value) { onSuccess(value); },
            std::move(reportError));
      },
      std::move(onError));
  return Variant();
}

// Both callbacks passed on are non-empty, so FireEvent takes its reporting path even if onDone and
// onError are empty. Each callback holds the event, which keeps it alive until the handler has
// reported.
void TApplication::FireViewEvent(const char* name, const RefPtr<Tv8JsViewEvent>& event,
                                 TSuccessCallbackNoValue onDone, TErrorCallback onError) {
  FireEvent(
      name, {TTypeHelper::ObjectAsVariant(event.get())},
      [event, onDone = std::move(onDone)](const Variant&) {
        // Runs before Clear because onDone may still read the event: KeyDown reads Handled there,
        // and Close reads Cancel.
        if (onDone) onDone();
        event->Clear();
      },
      [event, onError = std::move(onError)](TErrorData* error) {
        event->Clear();
        if (onError) onError(error);
      });
}

Variant TApplication::KeyDown(Tv8Object* handler) { return SetBuiltinEvent(beKeyDown, "keyDown", handler); }

// The result is what Handled says when the call returns, which can be before an asynchronous
// handler has finished; onSuccess gets the answer read after the handler reported. Without a
// handler both are false.
bool TApplication::KeyDown(const TKeyEventArg& arg, TSuccessCallback<bool> onSuccess, TErrorCallback onError) {
  if (!BuiltinEventExists(beKeyDown)) {
    if (onSuccess) onSuccess(false);
    return false;
  }
  RefPtr<Tv8JsViewKeyEvent> event = fSession->ScriptHost().NewV8Event<Tv8JsViewKeyEvent>();
  event->Init(this, arg);
  // A plain pointer is enough in the callback below, since FireViewEvent holds the event while
  // onDone runs.
  Tv8JsViewKeyEvent* keyEvent = event.get();
  FireViewEvent(
      "keyDown", event,
      [keyEvent, onSuccess = std::move(onSuccess)] {
        if (onSuccess) onSuccess(keyEvent->Handled());
      },
      std::move(onError));
  return event->Handled();
}

Variant TApplication::Activate(Tv8Object* handler) { return SetBuiltinEvent(beActivate, "activate", handler); }

// The result is false with or without a handler, so a caller learns of completion through
// onSuccess and not from the return value.
bool TApplication::Activate(TUIView* origin, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  if (!BuiltinEventExists(beActivate)) {
    if (onSuccess) onSuccess();
    return false;
  }
  RefPtr<Tv8JsViewEvent> event = fSession->ScriptHost().NewV8Event<Tv8JsViewEvent>();
  event->OriginalTarget(origin);
  FireViewEvent("activate", event, std::move(onSuccess), std::move(onError));
  return false;
}

// Only registers the handler; the Close overload that takes callbacks fires it and lets it cancel.
Variant TApplication::Close(Tv8Object* handler) { return SetBuiltinEvent(beClose, "close", handler); }

Variant TApplication::Click(Tv8Object* handler) { return SetBuiltinEvent(beClick, "click", handler); }

// Shared by Click and DblClick, which differ only in the flag and the name. ContextMenu does not
// use it, because it needs the value that the handler returns.
bool TApplication::FireMouseEvent(TBuiltinEvent builtin, const char* name, const TMouseEventArg& arg,
                                  TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  if (!BuiltinEventExists(builtin)) {
    if (onSuccess) onSuccess();
    return false;
  }
  RefPtr<Tv8JsViewMouseEvent> event = fSession->ScriptHost().NewV8Event<Tv8JsViewMouseEvent>();
  event->Init(this, arg);
  FireViewEvent(name, event, std::move(onSuccess), std::move(onError));
  return event->Handled();
}

bool TApplication::Click(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  return FireMouseEvent(beClick, "click", arg, std::move(onSuccess), std::move(onError));
}

Variant TApplication::DblClick(Tv8Object* handler) { return SetBuiltinEvent(beDoubleClick, "doubleClick", handler); }

bool TApplication::DblClick(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  return FireMouseEvent(beDoubleClick, "doubleClick", arg, std::move(onSuccess), std::move(onError));
}

Variant TApplication::ContextMenu(Tv8Object* handler) {
  return SetBuiltinEvent(beContextMenu, "contextMenu", handler);
}

TCommandArray TApplication::ContextMenu(const TMouseEventArg& arg) {
  if (!BuiltinEventExists(beContextMenu)) return {};
  RefPtr<Tv8JsViewMouseEvent> event = fSession->ScriptHost().NewV8Event<Tv8JsViewMouseEvent>();
  event->Init(this, arg);
  // Fired without callbacks so that the handler's value comes back here; FireViewEvent would drop
  // it.
  const Variant value = event->FireClearing(
      [&] { return FireEvent("contextMenu", {TTypeHelper::ObjectAsVariant(event.get())}, nullptr, nullptr); });
  return CommandsOf(value, kContextMenuPromise);
}

}  // namespace velmoran
