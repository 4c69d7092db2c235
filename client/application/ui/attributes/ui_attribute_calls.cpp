// The calls of an attribute's script functions: getters, setters, click and key handlers,
// with an object, an interface or a Variant as receiver.
#include <utility>

#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_script_values.h"
#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_calls.h"

namespace velmoran {

// Only the receiver goes along here; the Variant overload below also hands the Variant itself to
// CallScriptGetter.
Variant TUIAttribute::CallGetter(Tv8Callable* getter, Tv8Object* self) {
  return CallScriptGetter(getter, self, kValueGetterPromiseText);
}

Variant TUIAttribute::CallGetter(Tv8Callable* getter, const Variant& self) {
  return CallScriptGetter(getter, TTypeHelper::VariantAsV8Object(self), self, kValueGetterPromiseText);
}

// The interface is first turned into the script object behind it, and the getter then runs as in
// the object overload.
Variant TUIAttribute::CallGetter(Tv8Callable* getter, IBaseInterface* self) {
  return CallGetter(getter, ScriptObjectBehind(self));
}

// The script gets self twice, as receiver and as first argument, with the new value second, so a
// setter written as function (self, value) need not use "this".
void TUIAttribute::CallSetter(Tv8Callable* setter, Tv8Object* self, const Variant& value,
                              TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  // A null setter ends the call quietly: neither onSuccess nor onError runs, so a caller must not
  // wait for an answer.
  if (!setter) return;
  setter->CallAsFunction<Variant, Variant, Variant>(self, TTypeHelper::ObjectAsVariant(self), value,
                                                    std::move(onSuccess), std::move(onError));
}

void TUIAttribute::CallSetter(Tv8Callable* setter, IBaseInterface* self, const Variant& value,
                              TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  CallSetter(setter, ScriptObjectBehind(self), value, std::move(onSuccess), std::move(onError));
}

// The Variant goes to the script as it came; only the receiver is converted to an object.
void TUIAttribute::CallSetter(Tv8Callable* setter, const Variant& self, const Variant& value,
                              TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  if (!setter) return;
  setter->CallAsFunction<Variant, Variant, Variant>(TTypeHelper::VariantAsV8Object(self), self, value,
                                                    std::move(onSuccess), std::move(onError));
}

// Here self is the receiver only and the event is the sole argument; in the Variant overload self
// is the first argument and the event the second.
void TUIAttribute::CallClick(Tv8Callable* handler, Tv8Object* self, Tv8Object* event,
                             TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  if (!handler) return;
  handler->CallAsFunction<Variant, Variant>(self, TTypeHelper::ObjectAsVariant(event), std::move(onSuccess),
                                            std::move(onError));
}

void TUIAttribute::CallClick(Tv8Callable* handler, IBaseInterface* self, Tv8Object* event,
                             TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  CallClick(handler, ScriptObjectBehind(self), event, std::move(onSuccess), std::move(onError));
}

void TUIAttribute::CallClick(Tv8Callable* handler, const Variant& self, Tv8Object* event,
                             TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  // As in CallSetter, a null handler answers neither callback.
  if (!handler) return;
  handler->CallAsFunction<Variant, Variant, Variant>(TTypeHelper::VariantAsV8Object(self), self,
                                                     TTypeHelper::ObjectAsVariant(event), std::move(onSuccess),
                                                     std::move(onError));
}

// A key handler is called just as a click handler, with the event as its one argument, and the
// null check is the one in CallClick. A change to the object overload of CallClick therefore
// reaches key handlers too.
void TUIAttribute::CallKeyDown(Tv8Callable* handler, Tv8Object* self, Tv8Object* event,
                               TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  CallClick(handler, self, event, std::move(onSuccess), std::move(onError));
}

void TUIAttribute::CallKeyDown(Tv8Callable* handler, IBaseInterface* self, Tv8Object* event,
                               TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  CallKeyDown(handler, ScriptObjectBehind(self), event, std::move(onSuccess), std::move(onError));
}

}  // namespace velmoran
