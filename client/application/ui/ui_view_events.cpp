// The script handlers of a view, their firing, and the input entry points through which a
// displaying host delivers keyboard, mouse, activation and focus events. Unhandled events
// travel up the view tree and, for clicks and activation, on to the owning application.
#include <utility>

#include "client/application/app/application.h"
#include "client/application/events/view_event_objects.h"
#include "client/application/ui/ui_view.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/engine/v8_context.h"
#include "client/marshalling/reporting_once.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/unawaited_call.h"
#include "client/session/roles/caches_and_settings.h"

namespace velmoran {

namespace {

constexpr const char* kContextMenuPromise = "contextMenu handler cannot return a promise.";

using TAppMouseEntry = bool (TApplication::*)(const TMouseEventArg&, TSuccessCallbackNoValue, TErrorCallback);

// Clears the event before the caller's error callback hears of the failure.
TErrorCallback ClearingOnError(RefPtr<Tv8JsViewEvent> event, TErrorCallback onError) {
  // The lambda holds its own reference to the event, so the event outlives the caller's frame when
  // the handler fails later. An empty onError is allowed; the event is still cleared then.
  return [event = std::move(event), onError = std::move(onError)](TErrorData* error) {
    event->Clear();
    if (onError) onError(error);
  };
}

// The function registered for the event; a handler of another kind raises.
RefPtr<Tv8Callable> HandlerFunction(TUIView* view, const std::string& eventName) {
  // A missing handler casts to null just as a non-function does, so both raise the exception
  // below. The counted reference keeps the function alive even if the handler replaces or removes
  // itself while it runs.
  RefPtr<Tv8Callable> function(dynamic_cast<Tv8Callable*>(view->Event(eventName)));
  if (!function) throw Exception("The handler of the view event \"" + eventName + "\" is not a function.");
  return function;
}

}  // namespace

// --- registry

Tv8Object* TUIView::Event(const std::string& eventName) {
  Tv8Object* handler = nullptr;
  if (_events) _events->TryGetValue(eventName, handler);
  return handler;
}

bool TUIView::EventExists(const std::string& eventName) { return _events && _events->ContainsKey(eventName); }

// Replaces the handler and returns the previous one. The order matters: the old handler is read
// first, the dictionary changes next, and the sink is told last, so that it hears of a registry
// already up to date.
Variant TUIView::Event(const std::string& eventName, Tv8Object* handler) {
  // The Variant keeps the previous handler, which the dictionary lets go of below.
  Variant previous;
  if (Tv8Object* old = Event(eventName)) previous = TTypeHelper::ObjectAsVariant(old);
  if (_events) {
    // A null handler takes the entry out instead of storing null, so EventExists turns false with
    // it.
    if (handler)
      _events->AddOrSetValue(eventName, handler);
    else
      _events->Remove(eventName);
  }
  if (IUIViewEvents* sink = Sink()) sink->EventChanged(this, eventName, handler ? static_cast<IInvokable*>(handler) : nullptr);
  return previous;
}

// Sets the flag and the dictionary entry together. The input entry points below test the flag to
// choose between firing and passing on, while FireEvent looks the handler up by name, so the name
// given here must equal the one the entry point fires.
Variant TUIView::SetBuiltinEvent(TBuiltinEvent event, const char* name, Tv8Object* handler) {
  fBuiltinEventExists[event] = handler != nullptr;
  return Event(name, handler);
}

Variant TUIView::Click(Tv8Object* handler) { return SetBuiltinEvent(veClick, "click", handler); }
Variant TUIView::DblClick(Tv8Object* handler) { return SetBuiltinEvent(veDoubleClick, "doubleClick", handler); }
Variant TUIView::ContextMenu(Tv8Object* handler) { return SetBuiltinEvent(veContextMenu, "contextMenu", handler); }
Variant TUIView::KeyDown(Tv8Object* handler) { return SetBuiltinEvent(veKeyDown, "keyDown", handler); }
Variant TUIView::Close(Tv8Object* handler) { return SetBuiltinEvent(veClose, "close", handler); }
Variant TUIView::Activate(Tv8Object* handler) { return SetBuiltinEvent(veActivate, "activate", handler); }
Variant TUIView::MouseDown(Tv8Object* handler) { return SetBuiltinEvent(veMouseDown, "mouseDown", handler); }
Variant TUIView::MouseUp(Tv8Object* handler) { return SetBuiltinEvent(veMouseUp, "mouseUp", handler); }
Variant TUIView::MouseMove(Tv8Object* handler) { return SetBuiltinEvent(veMouseMove, "mouseMove", handler); }
Variant TUIView::Focus(Tv8Object* handler) { return SetBuiltinEvent(veFocus, "focus", handler); }
Variant TUIView::FocusLost(Tv8Object* handler) { return SetBuiltinEvent(veFocusLost, "focusLost", handler); }

Variant TUIView::Dispose(const Variant& handler) {
  // An object that is not callable becomes null here, and null removes the handler and resets the
  // flag.
  Tv8Callable* function = dynamic_cast<Tv8Callable*>(Tv8Object::FromVariant(handler));
  return SetBuiltinEvent(veDispose, "dispose", function);
}

// Calls the handler in one of two modes, chosen by onSuccess. If it is empty, the call is
// synchronous and its result is returned; otherwise the result goes to onSuccess and the return
// value is an empty Variant. With no handler registered neither callback is called, so a caller
// that waits for an answer has to check beforehand.
Variant TUIView::FireEvent(const std::string& eventName, const std::vector<Variant>& params,
                           TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  if (!Event(eventName)) return Variant();
  RefPtr<Tv8Callable> function = HandlerFunction(this, eventName);
  // Synchronous: the error callback hears the handler's error, which still reaches the caller.
  if (!onSuccess) return function->CallAsFunction<Variant, Variant>(this, params, nullptr, std::move(onError));
  RefPtr<TUIView> self(this);  // kept until the handler has reported
  CallReportingOnce(
      [&](TErrorCallback reportError) {
        // onSuccess is moved out of the enclosing frame here, so this lambda may run only once.
        function->CallAsFunction<Variant, Variant>(
            this, params, [self, onSuccess = std::move(onSuccess)](const Variant& value) { onSuccess(value); },
            [self, reportError = std::move(reportError)](TErrorData* error) {
              if (reportError) reportError(error);
            });
      },
      std::move(onError));
  return Variant();
}

// --- input entry points

bool TUIView::KeyDown(const TKeyEventArg& arg, TSuccessCallback<bool> onSuccess, TErrorCallback onError) {
  // A view without a handler or a script context hands the key to its parent untouched. At the
  // root, the answer is false.
  if (!fBuiltinEventExists[veKeyDown] || !js_context()) {
    if (_parent) return _parent->KeyDown(arg, std::move(onSuccess), std::move(onError));
    if (onSuccess) onSuccess(false);
    return false;
  }
  RefPtr<Tv8JsViewKeyEvent> event = js_context()->NewEvent<Tv8JsViewKeyEvent>();
  event->Init(this, arg);
  RefPtr<TUIView> self(this);
  // The continuation copies arg, as the handler may settle after the caller's argument is gone.
  FireEvent(
      "keyDown", {TTypeHelper::ObjectAsVariant(event.get())},
      [self, event, arg, onSuccess, onError](const Variant&) {
        // Read before Clear, so that the decision does not depend on what Clear leaves in the
        // event.
        const bool handled = event->Handled();
        event->Clear();
        if (handled) {
          if (onSuccess) onSuccess(true);
        } else if (self->_parent) {
          // The parent is looked up when the handler has settled, so a view moved in the meantime
          // passes the key to its current parent.
          self->_parent->KeyDown(arg, onSuccess, onError);
        } else if (onSuccess) {
          onSuccess(false);
        }
      },
      ClearingOnError(event, onError));
  // Speaks of this view's event only, as it stands when FireEvent returns. What an ancestor
  // answers from the continuation reaches the caller through onSuccess.
  return event->Handled();
}

// Only X and Y change; the rest of the record is copied as it is.
TMouseEventArg TUIView::Translated(const TMouseEventArg& arg) {
  const TUIPoint point = ClientToParent(TUIPoint{arg.X, arg.Y}, _parent);
  TMouseEventArg translated = arg;
  translated.X = point.x;
  translated.Y = point.y;
  return translated;
}

// The common path of the mouse entry points: fire the handler here, and if it does not mark the
// event handled, pass the record on. The argument up is the same entry point on the parent, so
// each ancestor repeats the whole procedure. For example, an unhandled click in a child of the
// root goes to the root's Click in the root's coordinates, and from there to the application.
bool TUIView::FireMouse(TBuiltinEvent builtin, const char* name, RefPtr<Tv8JsViewMouseEvent>* reused,
                        const TMouseEventArg& arg,
                        bool (TUIView::*up)(const TMouseEventArg&, TSuccessCallbackNoValue, TErrorCallback),
                        bool toApp, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  // With toApp set, anything but veClick selects DblClick, so toApp must be true only for these
  // two events. For the others the entry is null and the way ends at the root.
  const TAppMouseEntry appEntry =
      !toApp ? nullptr
             : builtin == veClick ? static_cast<TAppMouseEntry>(&TApplication::Click)
                                  : static_cast<TAppMouseEntry>(&TApplication::DblClick);
  // Captures just the two member pointers, by value, so the continuation can keep a copy after
  // FireMouse has returned.
  auto passOn = [up, appEntry](TUIView* view, const TMouseEventArg& record, TSuccessCallbackNoValue success,
                               TErrorCallback error) -> bool {
    // Translated once per level, so every view receives the position relative to itself. The
    // application gets the root's record unchanged.
    if (view->_parent) return (view->_parent->*up)(view->Translated(record), std::move(success), std::move(error));
    if (appEntry && view->_app) return (view->_app.get()->*appEntry)(record, std::move(success), std::move(error));
    if (success) success();
    return false;
  };
  if (!fBuiltinEventExists[builtin] || !js_context()) return passOn(this, arg, std::move(onSuccess), std::move(onError));
  RefPtr<Tv8JsViewMouseEvent> event;
  // With a slot given, the view creates one event object on first use and fills it anew for each
  // later event. Without one, as for clicks, each firing gets a fresh object.
  if (reused) {
    if (!*reused) *reused = js_context()->NewEvent<Tv8JsViewMouseEvent>();
    event = *reused;
  } else {
    event = js_context()->NewEvent<Tv8JsViewMouseEvent>();
  }
  event->Init(this, arg);
  RefPtr<TUIView> self(this);
  FireEvent(
      name, {TTypeHelper::ObjectAsVariant(event.get())},
      [self, event, arg, passOn, onSuccess, onError](const Variant&) {
        const bool handled = event->Handled();
        event->Clear();
        if (handled) {
          if (onSuccess) onSuccess();
        } else {
          passOn(self.get(), arg, onSuccess, onError);
        }
      },
      ClearingOnError(event, onError));
  return event->Handled();
}

bool TUIView::MouseDown(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  // The view keeps its last press in its own coordinates: an ancestor reached by passing on stores
  // the translated record, not the child's.
  _mouseDownArg = arg;
  return FireMouse(veMouseDown, "mouseDown", &_mouseDownJsArg, _mouseDownArg, &TUIView::MouseDown, false,
                   std::move(onSuccess), std::move(onError));
}

bool TUIView::MouseUp(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  return FireMouse(veMouseUp, "mouseUp", &_mouseUpArgJs, arg, &TUIView::MouseUp, false, std::move(onSuccess),
                   std::move(onError));
}

bool TUIView::MouseMove(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  return FireMouse(veMouseMove, "mouseMove", &_mouseMoveArgJs, arg, &TUIView::MouseMove, false,
                   std::move(onSuccess), std::move(onError));
}

bool TUIView::Click(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  return FireMouse(veClick, "click", nullptr, arg, &TUIView::Click, true, std::move(onSuccess), std::move(onError));
}

bool TUIView::DblClick(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  return FireMouse(veDoubleClick, "doubleClick", nullptr, arg, &TUIView::DblClick, true, std::move(onSuccess),
                   std::move(onError));
}

// Activation is not stopped by a handler: once the handler succeeds, the event goes on to the
// parent or the application whatever the handler did with it. Target is the view now firing, while
// origin stays the same all the way up.
bool TUIView::Activate(TUIView* origin, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) {
  auto passOn = [](TUIView* view, TUIView* from, TSuccessCallbackNoValue success, TErrorCallback error) -> bool {
    if (view->_parent) return view->_parent->Activate(from, std::move(success), std::move(error));
    if (view->_app) return view->_app->Activate(from, std::move(success), std::move(error));
    if (success) success();
    return false;
  };
  if (!fBuiltinEventExists[veActivate] || !js_context()) return passOn(this, origin, std::move(onSuccess), std::move(onError));
  RefPtr<Tv8JsViewEvent> event = js_context()->NewEvent<Tv8JsViewEvent>();
  event->Target(this);
  event->OriginalTarget(origin);
  RefPtr<TUIView> self(this);
  // The origin may be a descendant of this view, so it needs a reference of its own until the
  // handler has settled.
  RefPtr<TUIView> from(origin);
  FireEvent(
      "activate", {TTypeHelper::ObjectAsVariant(event.get())},
      [self, from, event, passOn, onSuccess, onError](const Variant&) {
        event->Clear();
        passOn(self.get(), from.get(), onSuccess, onError);
      },
      ClearingOnError(event, onError));
  return false;
}

// Focus events stay with the view and are not passed to the parent. Without a handler the method
// returns false and calls neither callback; with one, the handler's value is ignored and onSuccess
// receives false.
bool TUIView::FireFocus(TBuiltinEvent builtin, const char* name, TSuccessCallback<Variant> onSuccess,
                        TErrorCallback onError) {
  if (!fBuiltinEventExists[builtin] || !js_context()) return false;
  RefPtr<Tv8JsViewEvent> event = js_context()->NewEvent<Tv8JsViewEvent>();
  event->Target(this);
  event->OriginalTarget(this);
  // No reference to the view is taken here, because FireEvent holds one until the handler has
  // reported and the continuation touches only the event.
  FireEvent(
      name, {TTypeHelper::ObjectAsVariant(event.get())},
      [event, onSuccess](const Variant&) {
        event->Clear();
        if (onSuccess) onSuccess(Variant(false));
      },
      ClearingOnError(event, onError));
  return false;
}

bool TUIView::Focus(TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  return FireFocus(veFocus, "focus", std::move(onSuccess), std::move(onError));
}

bool TUIView::FocusLost(TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  return FireFocus(veFocusLost, "focusLost", std::move(onSuccess), std::move(onError));
}

// Collects commands instead of looking for one handler: this view's come first, then those of its
// ancestors, then the application's. The list is returned directly, so the handler has to deliver
// its array synchronously.
TCommandArray TUIView::ContextMenu(const TMouseEventArg& arg) {
  TCommandArray result;
  // HandlerFunction raises when nothing is registered, so the dictionary is asked as well as the
  // flag.
  if (fBuiltinEventExists[veContextMenu] && EventExists("contextMenu") && js_context()) {
    RefPtr<Tv8JsViewMouseEvent> event = js_context()->NewEvent<Tv8JsViewMouseEvent>();
    event->Init(this, arg);
    // Called so that a promise is seen as such, never awaited.
    const Variant value = event->FireClearing([&] {
      return CallUnawaited(HandlerFunction(this, "contextMenu").get(), this, {TTypeHelper::ObjectAsVariant(event.get())});
    });
    // Checked before the conversion, so a promise raises this message and is not read as a command
    // array.
    if (TTypeHelper::VariantAsObject<Tv8Promise>(value)) throw Exception(kContextMenuPromise);
    result = TCommand::FromArray(RecordGatewayOf(_app ? _app->Session() : nullptr), this, value);
  }
  if (_parent) {
    TCommandArray more = _parent->ContextMenu(Translated(arg));
    result.insert(result.end(), more.begin(), more.end());
  }
  if (_app) {
    TCommandArray more = _app->ContextMenu(arg);
    result.insert(result.end(), more.begin(), more.end());
  }
  return result;
}

}  // namespace velmoran
