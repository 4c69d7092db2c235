// What the attribute model needs of script values: telling plain script objects, script
// functions and native objects apart in a Variant, reading members of plain objects, holding
// script functions, calling getters and writing a function's source text.
//
// Threads: the thread of the values' script context.
#pragma once

#include <string>
#include <vector>

#include "client/binding/handles/script_handles.h"
#include "common/base/variant.h"

namespace velmoran {

class TSessionScriptHost;

// The session behind a script context; nil without one.
TSessionScriptHost* ScriptSessionOf(Tv8Context* context) noexcept;

// The script function a Variant holds; nil for anything else.
Tv8Callable* ScriptFunctionOf(const Variant& value) noexcept;
// The plain script object (not a function, array, promise or native object) a Variant
// holds; nil for anything else.
Tv8JsObject* PlainScriptObjectOf(const Variant& value) noexcept;
// The named member of a plain script object; unassigned for a missing member.
Variant ScriptMember(Tv8JsObject* object, const char* name);
// A Variant that gives scripts the script value back (null for nil).
Variant ScriptValueVariant(Tv8JsObject* object, uint16_t code);
// Replaces the held script value: the new one is kept strong, the old one let go.
void HoldScriptValue(RefPtr<Tv8Callable>& slot, Tv8Callable* value);
void HoldScriptValue(RefPtr<Tv8JsObject>& slot, Tv8JsObject* value);
void HoldScriptValue(RefPtr<Tv8Object>& slot, Tv8Object* value);
// The script object as a function; raises the message when it is none.
Tv8Callable* ScriptFunctionOrRaise(Tv8Object* object, const char* message);
// The source text of a script function (its own "toString").
std::string ScriptFunctionSource(Tv8Callable* function);
// The script object behind an interface; nil for none or for an object of another kind.
Tv8Object* ScriptObjectBehind(IBaseInterface* self) noexcept;
// Calls the getter synchronously with the object as this and as its one argument; a
// promise raises the message.
Variant CallScriptGetter(Tv8Callable* getter, Tv8Object* self, const char* promiseMessage);
// The same with the Variant as this and as the argument, as it is: a value that holds no
// script object (a number, a text) is the receiver too.
Variant CallScriptGetter(Tv8Callable* getter, const Variant& self, const char* promiseMessage);
// The same with a receiver of its own (nil: none) and one argument.
Variant CallScriptGetter(Tv8Callable* getter, Tv8Object* receiver, const Variant& argument,
                         const char* promiseMessage);
// The recognisers of values and lists (IsAttributeValueObject and its kin): a script value
// as an object of T, false when it is none.
template <class T>
using TScriptValueRecogniser = bool (*)(TSessionScriptHost* session, const Variant& value, RefPtr<T>& result);
// The interface form of a recogniser: the object form's answer handed over as the interface.
template <class T, class I>
bool RecogniseAsInterface(TScriptValueRecogniser<T> recognise, TSessionScriptHost* session, const Variant& value,
                          RefPtr<I>& result) {
  RefPtr<T> object;
  const bool found = recognise(session, value, object);
  result = object;
  return found;
}
// Calls a list getter (CallScriptGetter) and recognises its answer in the session of the
// getter's context; nil when it does not convert.
template <class T, class Self>
RefPtr<T> CallListGetter(TScriptValueRecogniser<T> recognise, Tv8Callable* getter, const Self& self,
                         const char* promiseMessage) {
  const Variant answer = CallScriptGetter(getter, self, promiseMessage);
  RefPtr<T> list;
  recognise(ScriptSessionOf(getter->js_context()), answer, list);
  return list;
}
// The texts joined by the separator.
std::string JoinTexts(const std::vector<std::string>& texts, const char* separator);
// What a script constructor answers: the object without the caller's reference (count 0, as
// New<T> makes it), for the binding to take the first one. The object must not be
// referenced elsewhere only through this reference once the binding has it.
template <class T>
T* HandOverToScript(RefPtr<T> object) noexcept {
  T* raw = object.Detach();
  if (raw) static_cast<TInterfacedObject*>(raw)->_EndConstruction();
  return raw;
}
// Whether the value is a script promise.
bool IsScriptPromise(const Variant& value) noexcept;

}  // namespace velmoran
