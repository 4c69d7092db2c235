/*
 * Fills the script events of view handlers by writing named properties to the wrapped script
 * object. The key and mouse events share one beginning, which writes both targets and sets
 * "handled" to false, and then add their own values and the modifiers. Each target write refreshes
 * a flag, and Clear goes by these flags when it takes the targets out again.
 */
#include "client/application/events/view_event_objects.h"

#include "client/marshalling/script_calls.h"

namespace velmoran {

namespace {

// Writes the object (nil crosses as undefined) and answers whether one was written.
bool SetObject(Tv8JsObject* event, const char* name, Tv8Object* value) {
  // The property is written for null too, so a later null replaces an object written earlier.
  event->Set<RefPtr<Tv8Object>>(name, RefPtr<Tv8Object>(value));
  return value != nullptr;
}

// Writes "target", "originalTarget" and "handled" (false), as the input events begin.
void InitInputEvent(Tv8JsViewEvent* event, Tv8Object* target, Tv8Object* origin) {
  event->Target(target);
  event->OriginalTarget(origin);
  // Gives Handled a defined answer of false when no script writes the property.
  event->Set<bool>("handled", false);
}

bool GetBool(Tv8JsObject* event, const char* name) { return Tv8ObjectHelper::Get<bool>(event, name); }

void SetModifiers(Tv8JsObject* event, bool shift, bool alt, bool ctrl) {
  event->Set<bool>("shift", shift);
  event->Set<bool>("alt", alt);
  event->Set<bool>("ctrl", ctrl);
}

}  // namespace

// ---- Tv8JsViewEvent -----------------------------------------------------------------------

void Tv8JsViewEvent::Target(Tv8Object* value) { _hasTarget = SetObject(this, "target", value); }

void Tv8JsViewEvent::OriginalTarget(Tv8Object* value) { _hasOriginalTarget = SetObject(this, "originalTarget", value); }

void Tv8JsViewEvent::Clear() {
  if (!js_instance()) return;
  // The flags stay set, so a second Clear, such as the one in __Release after FireClearing, writes
  // the same null again.
  if (_hasTarget) Set<Variant>("target", Variant::Null());
  if (_hasOriginalTarget) Set<Variant>("originalTarget", Variant::Null());
}

void Tv8JsViewEvent::__Release() {
  Clear();
  TInterfacedObject::__Release();
}

// ---- Tv8JsViewCloseEvent ------------------------------------------------------------------

void Tv8JsViewCloseEvent::Cancel(bool value) { Set<bool>("cancel", value); }

bool Tv8JsViewCloseEvent::Cancel() { return GetBool(this, "cancel"); }

void Tv8JsViewCloseEvent::Result(const Variant& value) { Set<Variant>("result", value); }

void Tv8JsViewCloseEvent::Button(const std::string& value) { Set<std::string>("button", value); }

// ---- Tv8JsViewKeyEvent --------------------------------------------------------------------

void Tv8JsViewKeyEvent::Init(Tv8Object* target, const TKeyEventArg& arg) {
  InitInputEvent(this, target, arg.origin.get());
  // The 16-bit key code is widened to int32_t, which holds every value from 0 to 65535.
  Set<int32_t>("keyCode", arg.keyCode);
  Set<std::string>("key", arg.key);
  SetModifiers(this, arg.shift, arg.alt, arg.ctrl);
}

bool Tv8JsViewKeyEvent::Handled() { return GetBool(this, "handled"); }

// ---- Tv8JsViewMouseEvent ------------------------------------------------------------------

void Tv8JsViewMouseEvent::Init(Tv8Object* target, const TMouseEventArg& arg) {
  InitInputEvent(this, target, arg.origin.get());
  Set<int32_t>("x", arg.X);
  Set<int32_t>("y", arg.Y);
  Set<bool>("left", arg.left);
  Set<bool>("middle", arg.middle);
  Set<bool>("right", arg.right);
  SetModifiers(this, arg.shift, arg.alt, arg.ctrl);
}

bool Tv8JsViewMouseEvent::Handled() { return GetBool(this, "handled"); }

}  // namespace velmoran
