// Tv8Eval<T>: one script operation in one script context, with its result as the native
// type T. It runs a script (Run), checks a script's syntax (Compile), calls a script class
// constructor (ConstructorCall), reads or writes a member of a script object (Get, Set) and
// calls a script function, by function value or by member name, with typed arguments
// (FunctionCall).
//
// Run and FunctionCall are synchronous without a success callback: they answer the result
// or raise Tv8Exception with the script's message (after the error callback has seen the
// error record). With a success callback they are asynchronous: they answer the empty T at
// once and the value reaches the callback, before the call returns or, for a pending
// promise, during a later pump of the context's messages. Get, Set, Compile and
// ConstructorCall are always synchronous.
//
// Lifetime: create an evaluator per operation and hold it counted. An asynchronous
// operation holds one reference on its evaluator until its success or error handler has
// run, since the engine keeps the address of the call record until then, or until its
// context goes (a promise that never settled).
//
// Threads: operations and handlers run on the thread of the context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "client/binding/engine/call_context.h"
#include "client/binding/handles/context_bound.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/handles/script_handles.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/engine/v8_context.h"
#include "client/marshalling/value_record.h"
#include "common/base/interfaced_object.h"

namespace velmoran {

// What does not depend on the result type: the call record, the error record, the error
// callback and the self-reference of an asynchronous operation.
class Tv8EvalBase : public TInterfacedObject, private TContextBound {
public:
  explicit Tv8EvalBase(Tv8Context* context);
  ~Tv8EvalBase() override;

  // The message of the latest error, empty when there was none.
  std::string Error() const;
  // The latest error record; nil before the first error. After an error reported without an
  // error callback it is the empty record.
  const TErrorData* ErrorData() const noexcept;
  Tv8Context* Context() const noexcept { return _context; }
  // The number of evaluators alive in the process.
  static int32_t LiveCount() noexcept;

protected:
  // Fills the call record anew (an earlier error text is freed first). With a success
  // handler the record carries both handlers (a synchronous call too, so that its errors
  // reach the error callback); without one it carries none.
  v8bridge::TCallContext* PrepareCall(bool async, v8bridge::SuccessCallback on_success);
  // Marks an asynchronous operation as holding its self-reference.
  void BeginAsync() noexcept;
  // Drops the self-reference when it is still held. May destroy the evaluator: nothing may
  // touch it afterwards.
  void EndAsync() noexcept;

  // Records an error that the engine reported: the error callback sees it first; unless it
  // marked the record handled, the evaluator keeps a copy. Without an error callback the
  // record stays empty, whatever the operation.
  void RecordError(TErrorData* data);
  // Records a native error text as kind 2 and hands the record to the error callback.
  void RecordError(const std::string& text);

  static void EvalErrorCallback(TErrorData* data, void* self) noexcept;

  // The operation's engine call, with the frame around it: the self-reference of an
  // asynchronous call is dropped when the engine gives the handlers no chance to.
  template <class Call>
  void RunEngine(bool async, Call&& call) {
    if (async) BeginAsync();
    TEndAsyncGuard guard{this, async};
    const bool ok = call() != 0;
    guard.engaged = async && !ok;
  }

  velmoran::TCallContext _call_context;
  Tv8Context* _context;  // not owned
  std::unique_ptr<Tv8ErrorData> _error_details;  // made on the first error
  TErrorCallback _error_callback;

private:
  struct TEndAsyncGuard {
    Tv8EvalBase* eval;
    bool engaged;
    ~TEndAsyncGuard() {
      if (engaged) eval->EndAsync();
    }
  };
  void ResetErrorRecord();
  void ContextEnding() noexcept override { EndAsync(); }

  bool _holds_self = false;
};

template <class T>
class Tv8Eval : public Tv8EvalBase {
public:
  using Tv8EvalBase::Tv8EvalBase;

  // True when the code compiles; a syntax error raises.
  bool Compile(const std::string& name, const std::string& code);
  T Run(const std::string& name, const std::string& code, TSuccessCallback<T> on_success = nullptr,
        TErrorCallback on_error = nullptr);
  // `new func()`.
  T ConstructorCall(Tv8Callable* func);
  // The named member of a script object (its handle cell). A member of the wrong kind
  // raises; a getter that throws is reported and gives the empty T. Get and Set are always
  // synchronous: asynchronous, they would hand the value to a success callback left from an
  // earlier operation and drop a reference to the evaluator that they never took.
  T Get(void* v8_obj, const std::string& name);
  void Set(void* v8_obj, const std::string& name, const T& value);

  // Calls func with obj as `this` (nil: the context's global object) and typed arguments;
  // the argument types are named explicitly: FunctionCall<A1, A2>(obj, func, a1, a2, ...).
  // A promise that the function returns is awaited by a synchronous call unless T is
  // Tv8Promise.
  template <class... A>
  T FunctionCall(Tv8Object* obj, Tv8Callable* func, const std::type_identity_t<A>&... args,
                 TSuccessCallback<T> on_success, TErrorCallback on_error);
  // The same with an open array of arguments.
  template <class A>
  T FunctionCall(Tv8Object* obj, Tv8Callable* func, const std::vector<A>& args, TSuccessCallback<T> on_success,
                 TErrorCallback on_error);
  // Calls the member of that name of obj's script instance (made first when missing) with
  // the instance as `this`. A returned promise is never awaited.
  template <class A>
  T FunctionCall(Tv8Object* obj, const std::string& name, const std::vector<A>& args,
                 TSuccessCallback<T> on_success, TErrorCallback on_error);
  T FunctionCall(Tv8Object* obj, const std::string& name, TSuccessCallback<T> on_success,
                 TErrorCallback on_error) {
    return FunctionCall(obj, name, std::vector<Variant>{}, std::move(on_success), std::move(on_error));
  }

  // The value that the latest asynchronous operation delivered.
  const T& Result() const noexcept { return _result; }

private:
  static void EvalSuccessCallback(v8bridge::V8Value value, void* self) noexcept;
  void Deliver(v8bridge::V8Value value);

  // The frame of Run and FunctionCall: stores the callbacks, prepares the result record and
  // runs `engine(call, result)` (result nil for an asynchronous call).
  template <class Engine>
  T Evaluate(TSuccessCallback<T> on_success, TErrorCallback on_error, Engine&& engine);
  // Sets the argument records in order and fills the list the engine reads.
  template <class... A, size_t... I>
  static void SetArguments(Tv8Context* context, std::tuple<TArg<A>...>& records, v8bridge::TArg** list,
                           std::index_sequence<I...>, const A&... args);

  T _result{};
  TSuccessCallback<T> _success_callback;
};

template <class T>
bool Tv8Eval<T>::Compile(const std::string& name, const std::string& code) {
  const std::u16string name16 = Utf8ToUtf16(name);
  const std::u16string code16 = Utf8ToUtf16(code);
  v8bridge::TCallContext* call = PrepareCall(false, nullptr);
  const bool ok = v8bridge::v8_compile(call, name16.c_str(), code16.c_str()) != 0;
  _call_context.CheckError();
  return ok;
}

template <class T>
T Tv8Eval<T>::Run(const std::string& name, const std::string& code, TSuccessCallback<T> on_success,
                  TErrorCallback on_error) {
  const std::u16string name16 = Utf8ToUtf16(name);
  const std::u16string code16 = Utf8ToUtf16(code);
  return Evaluate(std::move(on_success), std::move(on_error), [&](v8bridge::TCallContext* call, v8bridge::TArg* result) {
    return v8bridge::v8_eval_script(call, name16.c_str(), code16.c_str(), result);
  });
}

template <class T>
T Tv8Eval<T>::ConstructorCall(Tv8Callable* func) {
  TArg<T> result;
  result.Init(_context, V8TypeOf<T>(), false);
  v8bridge::TCallContext* call = PrepareCall(false, nullptr);
  v8bridge::v8_constructor_call(call, static_cast<v8bridge::V8ClassConstructor>(Tv8Object::js_instance(func)),
                                result.Engine(), 0, nullptr);
  _call_context.CheckError();
  result.Get(_context);
  return std::move(result._v);
}

template <class T>
T Tv8Eval<T>::Get(void* v8_obj, const std::string& name) {
  const std::u16string name16 = Utf8ToUtf16(name);
  TArg<T> result;
  result.Init(_context, V8TypeOf<T>(), false);
  v8bridge::TCallContext* call = PrepareCall(false, &EvalSuccessCallback);
  velmoran::TCallContext::RaiseText(
      v8bridge::v8_object_get(call, static_cast<v8bridge::V8Object>(v8_obj), name16.c_str(), result.Engine()));
  result.Get(_context);
  return std::move(result._v);
}

template <class T>
void Tv8Eval<T>::Set(void* v8_obj, const std::string& name, const T& value) {
  const std::u16string name16 = Utf8ToUtf16(name);
  TArg<T> record;
  void* value_template = nullptr;
  record.Set(_context, V8TypeOf<T>(), value_template, value);
  v8bridge::TCallContext* call = PrepareCall(false, &EvalSuccessCallback);
  v8bridge::v8_object_set(call, static_cast<v8bridge::V8Object>(v8_obj), name16.c_str(), record.Engine());
  _call_context.CheckError();
}

template <class T>
template <class Engine>
T Tv8Eval<T>::Evaluate(TSuccessCallback<T> on_success, TErrorCallback on_error, Engine&& engine) {
  const bool async = static_cast<bool>(on_success);
  _success_callback = std::move(on_success);
  _error_callback = std::move(on_error);
  TArg<T> result;
  result.Init(_context, V8TypeOf<T>(), false);
  RunEngine(async, [&] {
    v8bridge::TCallContext* call = PrepareCall(async, &EvalSuccessCallback);
    return engine(call, async ? nullptr : result.Engine());
  });
  _call_context.CheckError();
  result.Get(_context);
  return std::move(result._v);
}

template <class T>
template <class... A, size_t... I>
void Tv8Eval<T>::SetArguments(Tv8Context* context, std::tuple<TArg<A>...>& records, v8bridge::TArg** list,
                              std::index_sequence<I...>, const A&... args) {
  void* value_template = nullptr;  // the class template of one wrapped argument serves the next
  ((std::get<I>(records).Set(context, V8TypeOf<A>(), value_template, args), list[I] = std::get<I>(records).Engine()),
   ...);
  (void)context;
  (void)list;
  (void)value_template;
}

template <class T>
template <class... A>
T Tv8Eval<T>::FunctionCall(Tv8Object* obj, Tv8Callable* func, const std::type_identity_t<A>&... args,
                           TSuccessCallback<T> on_success, TErrorCallback on_error) {
  if (obj) Tv8ObjectHelper::EnsureV8Object(obj);
  std::tuple<TArg<A>...> records;
  void* function = Tv8Object::js_instance(func);
  return Evaluate(std::move(on_success), std::move(on_error), [&](v8bridge::TCallContext* call, v8bridge::TArg* result) {
    v8bridge::TArg* list[sizeof...(A) + 1] = {};
    SetArguments<A...>(_context, records, list, std::index_sequence_for<A...>{}, args...);
    return v8bridge::v8_function_call(call, static_cast<v8bridge::V8Object>(Tv8Object::js_instance(obj)),
                                      static_cast<v8bridge::V8Object>(function), result,
                                      static_cast<int32_t>(sizeof...(A)), sizeof...(A) ? list : nullptr);
  });
}

// The records of an open array of arguments and the list the engine reads.
template <class A>
struct TArgList {
  std::vector<TArg<A>> records;
  std::vector<v8bridge::TArg*> list;

  TArgList(Tv8Context* context, const std::vector<A>& args) : records(args.size()), list(args.size()) {
    void* value_template = nullptr;
    for (size_t i = 0; i < args.size(); ++i) {
      records[i].Set(context, V8TypeOf<A>(), value_template, args[i]);
      list[i] = records[i].Engine();
    }
  }
  int32_t Count() const noexcept { return static_cast<int32_t>(list.size()); }
  v8bridge::TArg* const* Data() const noexcept { return list.empty() ? nullptr : list.data(); }
};

template <class T>
template <class A>
T Tv8Eval<T>::FunctionCall(Tv8Object* obj, Tv8Callable* func, const std::vector<A>& args,
                           TSuccessCallback<T> on_success, TErrorCallback on_error) {
  if (obj) Tv8ObjectHelper::EnsureV8Object(obj);
  void* function = Tv8Object::js_instance(func);
  return Evaluate(std::move(on_success), std::move(on_error), [&](v8bridge::TCallContext* call, v8bridge::TArg* result) {
    TArgList<A> list(_context, args);
    return v8bridge::v8_function_call(call, static_cast<v8bridge::V8Object>(Tv8Object::js_instance(obj)),
                                      static_cast<v8bridge::V8Object>(function), result, list.Count(), list.Data());
  });
}

template <class T>
template <class A>
T Tv8Eval<T>::FunctionCall(Tv8Object* obj, const std::string& name, const std::vector<A>& args,
                           TSuccessCallback<T> on_success, TErrorCallback on_error) {
  Tv8ObjectHelper::EnsureV8Object(obj);
  const std::u16string name16 = Utf8ToUtf16(name);
  return Evaluate(std::move(on_success), std::move(on_error), [&](v8bridge::TCallContext* call, v8bridge::TArg* result) {
    TArgList<A> list(_context, args);
    return v8bridge::v8_object_function_call(call, static_cast<v8bridge::V8Object>(obj->js_instance()), name16.c_str(),
                                             result, list.Count(), list.Data());
  });
}

template <class T>
void Tv8Eval<T>::EvalSuccessCallback(v8bridge::V8Value value, void* self) noexcept {
  auto* eval = static_cast<Tv8Eval<T>*>(self);
  // Declared first, so that it runs last: dropping the self-reference may free the evaluator.
  struct TRelease {
    Tv8Eval<T>* eval;
    ~TRelease() { eval->EndAsync(); }
  } release{eval};
  try {
    eval->Deliver(value);
  } catch (const std::exception& e) {
    try {
      eval->RecordError(std::string("Error getting javascript evaluation result value: ") + e.what());
    } catch (...) {
      // The error callback failed as well: the record keeps the error.
    }
  } catch (...) {
    // Nothing may leave the engine's callback (noexcept): other exceptions end here.
  }
}

template <class T>
void Tv8Eval<T>::Deliver(v8bridge::V8Value value) {
  if (!value) return;
  // A value that cannot be shown as T: the script learns why, and the callback gets the empty T.
  TArg<T> record;
  TArg<T>::Value(_context, value, V8TypeOf<T>(), record, static_cast<bool>(_success_callback));
  _result = record._v;
  if (_success_callback) _success_callback(_result);
}

}  // namespace velmoran
