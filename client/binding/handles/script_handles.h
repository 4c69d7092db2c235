// Native handles of script values. A Tv8JsObject holds one persistent-handle cell of the
// v8 library (as the script instance of its Tv8Object base) together with the value's type
// code, and frees the cell when the last reference goes, or when its context goes if that
// comes first: a handle that outlives its context is empty (no instance, no context). Inside
// Variants the handles travel as the script-handle types 512..518, held through their counted
// interface.
//
// Tv8ObjectHelper gives any native script object its script instance on demand, reads, writes
// and calls its members, and answers the six helpers of every script-reachable class
// (js_session, js_context, FunctionExists, MakeStrong, MakeWeak, Seal), which Tv8Object
// carries itself and which reach the engine through the object's context.
//
// The typed members declared here (Tv8Callable::CallAsFunction, Tv8Function::Call,
// TV8Array::Get, Tv8ObjectHelper::Get and Set, Tv8JsObject::Get and Set) convert their values
// through the value record and are defined with it, in client/marshalling/script_calls.h:
// include that header to use them (Tv8PromiseResolver::Resolve: client/marshalling/script_eval.h).
//
// Threads: handles are made, used and released on the thread of their context.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "client/binding/handles/context_bound.h"
#include "client/binding/handles/script_callbacks.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"
#include "engine_bridge/v8_api.h"

namespace velmoran {

class TClassTemplate;

class Tv8JsObject : public Tv8Object, private TContextBound {
public:
  // Takes over the cell (may be null) as the script instance.
  Tv8JsObject(Tv8Context* context, void* handle, int32_t type) noexcept;
  ~Tv8JsObject() override;

  int32_t V8Type() const noexcept { return _v8_type; }
  // A new empty script object (type code 302).
  static RefPtr<Tv8JsObject> New(Tv8Context* context);
  // Reads and writes the named member of the script object (Tv8ObjectHelper::Get, Set).
  template <class T>
  T Get(const std::string& name);
  template <class T>
  void Set(const std::string& name, const T& value);
  // Lets go of what the object put into its script value; the event objects of the views
  // clear the properties they wrote. Nothing here.
  virtual void Clear() {}

private:
  void ContextEnding() noexcept override;
  void FreeCell() noexcept;

  int32_t _v8_type;
};

// A script function value; native callers reach it through ICallable too.
class Tv8Callable : public Tv8JsObject, public virtual ICallable {
public:
  using Tv8JsObject::Tv8JsObject;

  // Calls the function with obj as `this` (nil: the context's global object) and answers
  // its result as R, through a fresh evaluator per call. A success callback makes the call
  // asynchronous: it answers the empty R at once and the result reaches the callback.
  // The argument types are named explicitly: CallAsFunction<R, A1, A2>(obj, a1, a2, ...).
  template <class R, class... A>
  R CallAsFunction(Tv8Object* obj, const std::type_identity_t<A>&... args, TSuccessCallback<R> on_success,
                   TErrorCallback on_error);
  // The same with an open array of arguments of one type.
  template <class R, class A>
  R CallAsFunction(Tv8Object* obj, const std::vector<A>& args, TSuccessCallback<R> on_success,
                   TErrorCallback on_error);

  // ICallable: synchronous calls with the callable itself as `this` and Variant arguments
  // and result (defined with the value records, client/marshalling/callable_calls.cpp).
  Variant Call(const std::vector<Variant>& args) override;
  Variant Call0() override;
  Variant Call1(const Variant& a1) override;
  Variant Call2(const Variant& a1, const Variant& a2) override;
  Variant Call3(const Variant& a1, const Variant& a2, const Variant& a3) override;
  Variant Call4(const Variant& a1, const Variant& a2, const Variant& a3, const Variant& a4) override;
  Variant Call5(const Variant& a1, const Variant& a2, const Variant& a3, const Variant& a4,
                const Variant& a5) override;
};

class Tv8ClassConstructor : public Tv8Callable {
public:
  using Tv8Callable::Tv8Callable;
};

class Tv8Function : public Tv8Callable {
public:
  using Tv8Callable::Tv8Callable;
  using Tv8Callable::Call;

  // The typed form: Call<R, A1, A2>(a1, a2), the function itself as `this`, synchronous.
  template <class R, class... A>
  R Call(const std::type_identity_t<A>&... args);
  // With a receiver (nil: the context's global object) and callbacks, as CallAsFunction:
  // Call<R, A1, A2>(obj, a1, a2, on_success, on_error).
  template <class R, class... A>
  R Call(Tv8Object* obj, const std::type_identity_t<A>&... args, TSuccessCallback<R> onSuccess,
         TErrorCallback onError);
};

class Tv8Promise : public Tv8JsObject {
public:
  using Tv8JsObject::Tv8JsObject;
};

class Tv8PromiseResolver : public Tv8JsObject {
public:
  using Tv8JsObject::Tv8JsObject;
  // A new resolver (306) of the context.
  static RefPtr<Tv8PromiseResolver> New(Tv8Context* context);
  // A new handle (305) of the resolver's promise.
  RefPtr<Tv8Promise> GetPromise();
  // Resolves the promise with the value, converted as a value of T (defined with the value
  // records, client/marshalling/script_eval.h); rejects it with an Error of that text. The
  // resolver stays usable; a resolver whose context ended does nothing.
  template <class T>
  void Resolve(const T& value);
  void Reject(const std::string& message);
};

class Tv8ModuleNamespace : public Tv8JsObject {
public:
  using Tv8JsObject::Tv8JsObject;
};

// A script array (600) or typed array (0x100000 plus the element code).
class TV8Array : public Tv8JsObject {
public:
  using Tv8JsObject::Tv8JsObject;
  // A new script array of that length, kept under the given type code.
  static RefPtr<TV8Array> New(Tv8Context* context, int32_t type, int32_t length);
  uint32_t Count() const;
  // Element index as T; a missing element (a negative index, one at or past the length, a
  // hole, null or undefined) gives the empty T, an element of another kind raises.
  template <class T>
  T Get(int32_t index);
};

// A new handle object of the class that the type code names (302, 303, 305..308, 600 and
// typed arrays), owning the cell. Nil for a null cell; Tv8JsObject for any other code.
RefPtr<Tv8JsObject> NewHandleObject(Tv8Context* context, void* cell, int32_t type);

// The script services of a native script object; a null object is ignored (nil, nothing).
// The session and context, the strong and weak requests and the seal are the object's own
// (Tv8Object): the instance goes weak when the strong counter drops to 0 and strong when it
// rises from 0; an object without an instance only counts (it is created strong later when
// the count is above 0).
struct Tv8ObjectHelper {
  // The session the object's context serves now; nil without a live context.
  static TSessionBase* js_session(const Tv8Object* obj) noexcept;
  static Tv8Context* js_context(const Tv8Object* obj) noexcept;
  static void MakeStrong(Tv8Object* obj);
  static void MakeWeak(Tv8Object* obj);
  static void Seal(Tv8Object* obj);
  // Makes sure the object has a script instance, made from the class template that shows
  // it (Tv8Context::GetClassTemplate, kept as the object's template); raises an assertion
  // naming its class when it has none and cannot get one (no script context, or no script
  // class shows it).
  static void EnsureV8Object(Tv8Object* obj);
  // Gives obj its script instance on the context through tmpl; raises "<class> class is not
  // published to javascript environment." when there is no template.
  // Defined with the class templates (client/binding/templates/class_template.cpp).
  static void WrapWith(TClassTemplate* tmpl, Tv8Context* context, Tv8Object* obj);
  // Reads, writes or calls the named member of the object's script instance (made first
  // when missing); a success callback makes a call asynchronous. Defined with the value
  // records in client/marshalling/script_calls.h.
  template <class T>
  static T Get(Tv8Object* obj, const std::string& name);
  template <class T>
  static void Set(Tv8Object* obj, const std::string& name, const T& value);
  template <class T>
  static T Call(Tv8Object* obj, const std::string& name, TSuccessCallback<T> on_success = nullptr,
                TErrorCallback on_error = nullptr);
  template <class T, class A>
  static T Call(Tv8Object* obj, const std::string& name, const std::vector<A>& args,
                TSuccessCallback<T> on_success = nullptr, TErrorCallback on_error = nullptr);
  // Whether the script instance (made first when missing) has a function member of that
  // name; a data member answers false. Tv8Object::FunctionExists comes here through its
  // context (client/marshalling/script_members.h).
  static bool FunctionExists(Tv8Object* obj, const std::string& name);
};

}  // namespace velmoran
