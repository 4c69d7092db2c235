// The script event objects that the click, double-click and button-click handlers of editor
// attributes receive: each wraps a new plain script object of the script context
// (Tv8Context::NewEvent) and writes its members by name ("target", "originalTarget", "x",
// "button", "handled", ...). Once the handler is done, Clear takes the targets back out of
// the object, so that a script that keeps the event no longer reaches the attribute.
//
// Threads: made and used on the thread of the script context.
#pragma once

#include <cstdint>
#include <string>

#include "client/binding/handles/script_handles.h"
#include "common/base/variant.h"

namespace velmoran {

class Tv8JsAttributeEvent : public Tv8JsObject {
public:
  using Tv8JsObject::Tv8JsObject;

  // "target" from a value: remembered as set when the value is not unassigned.
  void Target(const Variant& value);
  // "target" as the script object of a native object: remembered as set when there is one.
  void Target(Tv8Object* value);
  // "originalTarget" from a value, remembered as set like the value form of Target.
  void OriginalTarget(const Variant& value);
  // While the event still has its script object, resets each member that was set: "target"
  // to undefined (value form) or null (object form), "originalTarget" to undefined.
  void Clear() override;
  // Clear, then drops one reference.
  void __Release();

  bool HasTargetValue() const noexcept { return _hasTargetV; }
  bool HasTargetObject() const noexcept { return _hasTargetI; }
  bool HasOriginalTarget() const noexcept { return _hasOriginalTarget; }

private:
  bool _hasTargetV = false;
  bool _hasTargetI = false;
  bool _hasOriginalTarget = false;
};

class Tv8JsAttributeMouseEvent : public Tv8JsAttributeEvent {
public:
  using Tv8JsAttributeEvent::Tv8JsAttributeEvent;
  // Writes "x" and "y" (whole numbers) and "left", "middle", "right", "ctrl", "alt",
  // "shift" (booleans).
  void Init(int32_t x, int32_t y, bool left, bool middle, bool right, bool ctrl, bool alt, bool shift);
};

class Tv8JsAttributeButtonClickEvent : public Tv8JsAttributeEvent {
public:
  using Tv8JsAttributeEvent::Tv8JsAttributeEvent;
  // Writes "button", the name of the button pressed.
  void Button(const std::string& name);
  // Reads and writes "handled" as a boolean.
  bool Handled();
  void Handled(bool value);
};

}  // namespace velmoran
