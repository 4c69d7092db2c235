// The script event objects that view and application handlers receive: each wraps a new
// plain script object of the session's context (TSessionScriptHost::NewV8Event) and reads and writes
// its properties ("target", "originalTarget", "handled", "cancel", ...).
//
// Threads: made and used on the thread of the script context.
#pragma once

#include <string>

#include "client/application/events/ui_event_args.h"
#include "client/binding/handles/script_handles.h"

namespace velmoran {

class Tv8JsViewEvent : public Tv8JsObject {
public:
  using Tv8JsObject::Tv8JsObject;

  // Writes "target" / "originalTarget" and remembers whether an object was written.
  void Target(Tv8Object* value);
  void OriginalTarget(Tv8Object* value);
  // While the event still holds its script value, writes nil (undefined for scripts) to
  // each of the two properties whose last write was an object, so that the event no longer
  // keeps the targets.
  void Clear() override;
  // Clear, then drops one reference.
  void __Release();

  // Runs fire (a handler call with this event) and clears the event afterwards, also when
  // fire raises; answers what fire answered.
  template <class TFire>
  auto FireClearing(TFire&& fire) {
    try {
      auto value = fire();
      Clear();
      return value;
    } catch (...) {
      Clear();
      throw;
    }
  }

private:
  bool _hasTarget = false;
  bool _hasOriginalTarget = false;
};

class Tv8JsViewCloseEvent : public Tv8JsViewEvent {
public:
  using Tv8JsViewEvent::Tv8JsViewEvent;
  void Cancel(bool value);  // writes "cancel"
  bool Cancel();            // reads "cancel"
  void Result(const Variant& value);      // writes "result"
  void Button(const std::string& value);  // writes "button"
};

class Tv8JsViewKeyEvent : public Tv8JsViewEvent {
public:
  using Tv8JsViewEvent::Tv8JsViewEvent;
  // Writes, in order, "target", "originalTarget" (the record's origin), "handled" (false),
  // "keyCode", "key", "shift", "alt", "ctrl".
  void Init(Tv8Object* target, const TKeyEventArg& arg);
  bool Handled();  // reads "handled"
};

class Tv8JsViewMouseEvent : public Tv8JsViewEvent {
public:
  using Tv8JsViewEvent::Tv8JsViewEvent;
  // Writes "target", "originalTarget" (the record's origin), "handled" (false), "x", "y",
  // "left", "middle", "right", "shift", "alt", "ctrl".
  void Init(Tv8Object* target, const TMouseEventArg& arg);
  bool Handled();
};

class Tv8JsViewDisposeEvent : public Tv8JsViewEvent {
public:
  using Tv8JsViewEvent::Tv8JsViewEvent;
};

}  // namespace velmoran
