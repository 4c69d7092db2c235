/*
 * Writes event members by name to the wrapped script object and keeps three flags for the targets
 * that were set, so that Clear, which __Release also runs, resets just those.
 */
#include "client/application/events/attribute_event_objects.h"

#include "client/marshalling/script_calls.h"

namespace velmoran {

void Tv8JsAttributeEvent::Target(const Variant& value) {
  _hasTargetV = !value.IsEmpty();
  Set<Variant>("target", value);
}

void Tv8JsAttributeEvent::Target(Tv8Object* value) {
  _hasTargetI = value != nullptr;
  Set<RefPtr<Tv8Object>>("target", RefPtr<Tv8Object>(value));
}

void Tv8JsAttributeEvent::OriginalTarget(const Variant& value) {
  _hasOriginalTarget = !value.IsEmpty();
  Set<Variant>("originalTarget", value);
}

void Tv8JsAttributeEvent::Clear() {
  // Without a script object there is nothing to write to, and the flags stay as they are.
  if (!js_instance()) return;
  if (_hasTargetV) Set<Variant>("target", Variant());
  // Both forms of Target write the same property, so when both flags are set this write comes last
  // and the property ends as null, not undefined.
  if (_hasTargetI) Set<Variant>("target", Variant::Null());
  if (_hasOriginalTarget) Set<Variant>("originalTarget", Variant());
  _hasTargetV = _hasTargetI = _hasOriginalTarget = false;
}

void Tv8JsAttributeEvent::__Release() {
  Clear();
  TInterfacedObject::__Release();
}

void Tv8JsAttributeMouseEvent::Init(int32_t x, int32_t y, bool left, bool middle, bool right, bool ctrl, bool alt,
                                    bool shift) {
  Set<int32_t>("x", x);
  Set<int32_t>("y", y);
  Set<bool>("left", left);
  Set<bool>("middle", middle);
  Set<bool>("right", right);
  Set<bool>("ctrl", ctrl);
  Set<bool>("alt", alt);
  Set<bool>("shift", shift);
}

void Tv8JsAttributeButtonClickEvent::Button(const std::string& name) { Set<std::string>("button", name); }

bool Tv8JsAttributeButtonClickEvent::Handled() { return Tv8ObjectHelper::Get<bool>(this, "handled"); }

void Tv8JsAttributeButtonClickEvent::Handled(bool value) { Set<bool>("handled", value); }

}  // namespace velmoran
