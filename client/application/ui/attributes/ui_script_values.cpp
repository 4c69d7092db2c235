/*
 * Sorts the script values in Variants by their dynamic type, holds chosen ones strong and calls
 * getters that must answer at once. The recognisers answer nil or false for a value of another
 * kind, so a caller can test one kind after another, while ScriptFunctionOrRaise() and the getter
 * calls turn a wrong kind into an exception. The CallScriptGetter() overloads differ in how they
 * form receiver and argument, and meet in AskGetter().
 */
#include "client/application/ui/attributes/ui_script_values.h"

#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/unawaited_call.h"
#include "client/session/roles/script_host.h"
#include "platform/exception.h"

namespace velmoran {

TSessionScriptHost* ScriptSessionOf(Tv8Context* context) noexcept {
  return context ? dynamic_cast<TSessionScriptHost*>(context->Session()) : nullptr;
}

Tv8Callable* ScriptFunctionOf(const Variant& value) noexcept {
  return TTypeHelper::VariantAsObject<Tv8Callable>(value);
}

Tv8JsObject* PlainScriptObjectOf(const Variant& value) noexcept {
  if (value.Type() != varJsObject) return nullptr;
  auto* object = TTypeHelper::VariantAsObject<Tv8JsObject>(value);
  // An object tagged varJsObject may still be one of these special kinds, so the tag alone does
  // not settle it and each kind is ruled out by a cast.
  if (!object || dynamic_cast<Tv8Callable*>(object) || dynamic_cast<TV8Array*>(object) ||
      dynamic_cast<Tv8Promise*>(object) || dynamic_cast<Tv8PromiseResolver*>(object) ||
      dynamic_cast<Tv8ModuleNamespace*>(object))
    return nullptr;
  return object;
}

Variant ScriptMember(Tv8JsObject* object, const char* name) { return Tv8ObjectHelper::Get<Variant>(object, name); }

Variant ScriptValueVariant(Tv8JsObject* object, uint16_t code) {
  return object ? Variant::FromInterface(RefPtr<IInterface>(object), code) : Variant::Null();
}

namespace {
template <class T>
void Hold(RefPtr<T>& slot, T* value) {
  // Without this return, holding the same value again would make it strong and then weak, as new
  // and old are one object.
  if (slot.get() == value) return;
  if (value) Tv8ObjectHelper::MakeStrong(value);
  // The old reference moves to a local so that the object still lives when MakeWeak() gets it,
  // after the slot has its new value.
  RefPtr<T> old = std::move(slot);
  slot = RefPtr<T>(value);
  if (old) Tv8ObjectHelper::MakeWeak(old.get());
}
}  // namespace

void HoldScriptValue(RefPtr<Tv8Callable>& slot, Tv8Callable* value) { Hold(slot, value); }
void HoldScriptValue(RefPtr<Tv8JsObject>& slot, Tv8JsObject* value) { Hold(slot, value); }
void HoldScriptValue(RefPtr<Tv8Object>& slot, Tv8Object* value) { Hold(slot, value); }

Tv8Callable* ScriptFunctionOrRaise(Tv8Object* object, const char* message) {
  auto* function = dynamic_cast<Tv8Callable*>(object);
  if (!function) throw Exception(message);
  return function;
}

std::string ScriptFunctionSource(Tv8Callable* function) {
  if (!function || !function->js_instance()) return std::string();
  return Tv8ObjectHelper::Call<std::string>(function, "toString");
}

std::string JoinTexts(const std::vector<std::string>& texts, const char* separator) {
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) {
    // The separator goes before each text but the first: "a" and "b" with ", " give "a, b", and an
    // empty list gives "".
    if (i) out += separator;
    out += texts[i];
  }
  return out;
}

bool IsScriptPromise(const Variant& value) noexcept {
  return value.Type() == varJsPromise || TTypeHelper::VariantAsObject<Tv8Promise>(value) != nullptr;
}

Tv8Object* ScriptObjectBehind(IBaseInterface* self) noexcept {
  return self ? dynamic_cast<Tv8Object*>(self->_obj()) : nullptr;
}

namespace {
Variant AskGetter(Tv8Callable* getter, const Variant& receiver, const Variant& argument, const char* promiseMessage) {
  Variant result = CallUnawaited(getter, receiver, {argument});
  // The test comes after the call, so whatever the getter did before it answered a promise stays
  // done.
  if (IsScriptPromise(result)) throw Exception(promiseMessage);
  return result;
}
}  // namespace

Variant CallScriptGetter(Tv8Callable* getter, Tv8Object* self, const char* promiseMessage) {
  return CallScriptGetter(getter, TTypeHelper::ObjectAsVariant(self), promiseMessage);
}

Variant CallScriptGetter(Tv8Callable* getter, const Variant& self, const char* promiseMessage) {
  return AskGetter(getter, self, self, promiseMessage);
}

Variant CallScriptGetter(Tv8Callable* getter, Tv8Object* receiver, const Variant& argument,
                         const char* promiseMessage) {
  return AskGetter(getter, TTypeHelper::ObjectAsVariant(receiver), argument, promiseMessage);
}

}  // namespace velmoran
