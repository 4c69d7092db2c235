// The call protocol that every member template family shares: the argument step (a value
// record per argument, converted strictly in order, the first failure ends the call), the
// collection of an open array, the result step, the error step (a native error becomes a
// script Error with its message) and the asynchronous path (handler on the task pool, the
// promise settled on the main thread).
//
// The per-call state of a synchronous call lives on the stack of the callback; an
// asynchronous call keeps it in a counted object until its promise is settled.
//
// Threads: everything here runs on the script's thread, except the handler of an
// asynchronous member, which runs on a task-pool thread and must not touch the engine: it
// gets the argument values (converted before it starts) and the object, and its result is
// converted and the promise settled on the main thread, where the state also releases the
// arguments.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "client/binding/async/async_call.h"
#include "client/binding/engine/call_context.h"
#include "client/binding/templates/member_handlers.h"
#include "client/binding/engine/v8_context.h"
#include "client/marshalling/value_record.h"
#include "common/base/session_hold.h"
#include "common/base/interfaced_object.h"
#include "engine_bridge/v8_api.h"

namespace velmoran {

class TClassTemplate;

namespace member_call {

// The value-record code of an argument type (of the element type for a rest array).
template <class A>
constexpr int32_t ArgCode() {
  if constexpr (IsRest<A>::value) return V8TypeOf<typename A::Element>();
  else return V8TypeOf<A>();
}

// The code of a result type; void and Void give 0 (nothing crosses, the call answers
// undefined).
template <class R>
constexpr int32_t ResultCode() {
  if constexpr (std::is_void_v<R>) return v8bridge::kV8Undefined;
  else return V8TypeOf<R>();
}

// The engine's class template for the native class behind a result or value type, or nil.
TClassTemplate* TemplateForType(Tv8Engine* engine, const std::type_info& native);
template <class R>
void* ResultTemplate(Tv8Engine* engine) {
  if constexpr (IsRefPtr<R>::value) {
    using X = typename IsRefPtr<R>::Target;
    if constexpr (std::is_base_of_v<TObject, X>) return TemplateForType(engine, typeid(X));
  }
  return nullptr;
}

void StoreRecordField(v8bridge::TFunctionData& record, size_t slot, int32_t code) noexcept;

// Fills the typed part of a method or function record: result type and template, argument
// count (-1 for an open array) and the argument codes (the element code last for an open
// array). At most ten argument types fit.
template <class R, class... A>
void FillRecordTypes(v8bridge::TFunctionData& record, Tv8Engine* engine) {
  static_assert(sizeof...(A) <= 10, "a member has at most ten argument types");
  constexpr bool open = IsOpenArray<A...>();
  VELMORAN_V8_RECORD_SET(&record, _result_type, ResultCode<R>());
  VELMORAN_V8_RECORD_SET(&record, _result_type_template, ResultTemplate<R>(engine));
  VELMORAN_V8_RECORD_SET(&record, _args_count, open ? int32_t{-1} : static_cast<int32_t>(sizeof...(A)));
  const int32_t codes[] = {ArgCode<A>()..., 0};
  for (size_t i = 0; i < sizeof...(A); ++i) StoreRecordField(record, i, codes[i]);
}

// Raises the run-time library's range error of an open array given too few arguments.
[[noreturn]] void RaiseRangeCheck();

// The holder of argument I: a value record, or for a rest array the vector with one record
// per element (which keep what the elements point at). Load converts the argument at I (a
// rest array: those from I to the count of the call) through TArg::FunctionArgument: a
// conversion error text raises with that text.
template <size_t I, class A>
struct TSlot {
  TArg<A> arg;
  const A& Value() const noexcept { return arg._v; }
  void Load(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, int32_t) {
    TArg<A>::FunctionArgument(context, info, static_cast<int32_t>(I), arg, ArgCode<A>());
  }
};
template <size_t I, class E>
struct TSlot<I, TRest<E>> {
  std::deque<TArg<E>> holders;
  std::vector<E> values;
  const std::vector<E>& Value() const noexcept { return values; }
  void Load(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, int32_t count) {
    values.reserve(static_cast<size_t>(count) - I);
    for (int32_t i = static_cast<int32_t>(I); i < count; ++i) {
      auto& holder = holders.emplace_back();
      TArg<E>::FunctionArgument(context, info, i, holder, ArgCode<E>());
      values.push_back(holder._v);
    }
  }
};

template <class Indexes, class... A>
struct TArgsOf;

// The arguments of one call, one slot per argument type.
template <size_t... I, class... A>
struct TArgsOf<std::index_sequence<I...>, A...> : TSlot<I, A>... {
  static_assert(IsOpenArray<A...>() || !(IsRest<A>::value || ...), "only the last argument type may be a rest array");

  // Converts the arguments strictly in order; the first failure raises.
  void Load([[maybe_unused]] Tv8Context* context, [[maybe_unused]] v8bridge::V8FunctionCallbackInfo info) {
    int32_t count = 0;
    if constexpr (IsOpenArray<A...>()) {
      constexpr int32_t fixed = static_cast<int32_t>(sizeof...(A)) - 1;
      count = v8bridge::v8_function_argument_count(info);
      if (count == 0) return;  // the fixed ones keep their empty defaults
      if (count < fixed) RaiseRangeCheck();
    }
    (static_cast<TSlot<I, A>&>(*this).Load(context, info, count), ...);
  }

  // Calls f with the leading values, then the argument values (fixed ones, then the rest
  // vector).
  template <class F, class... Lead>
  decltype(auto) Call(F&& f, Lead&&... lead) const {
    return f(std::forward<Lead>(lead)..., static_cast<const TSlot<I, A>&>(*this).Value()...);
  }
  template <class F>
  decltype(auto) Apply(F&& f) const {
    return Call(std::forward<F>(f));
  }
};
template <class... A>
using TArgs = TArgsOf<std::index_sequence_for<A...>, A...>;

// The result step: the value crosses through a record of the result code; the record's
// template (in and out) is the one kept in the registration record.
template <class R>
void SetResult(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, v8bridge::TFunctionData* record,
               const R& value) {
  TArg<R> holder;
  void* valueTemplate = VELMORAN_V8_RECORD_GET(record, _result_type_template);
  TArg<R>::FunctionReturn(context, info, VELMORAN_V8_RECORD_GET(record, _result_type), valueTemplate, holder, value);
  VELMORAN_V8_RECORD_SET(record, _result_type_template, valueTemplate);
}

// The error step: the message of what is being handled becomes a script Error (type 0), not
// reported to the context's error callback.
void ThrowCurrent(Tv8Context* context) noexcept;
std::string CurrentMessage() noexcept;

// A synchronous call: arguments, handler (given the leading values, then the argument
// values), result, with the error step around all three.
template <class R, class... A, class Handler, class... Lead>
void RunSync(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, v8bridge::TFunctionData* record,
             const Handler& handler, Lead... lead) noexcept {
  try {
    TArgs<A...> args;
    args.Load(context, info);
    if constexpr (std::is_void_v<R>) {
      args.Call(handler, lead...);
    } else {
      const R result = args.Call(handler, lead...);
      SetResult<R>(context, info, record, result);
    }
  } catch (...) {
    ThrowCurrent(context);
  }
}

// What every asynchronous call shares: the promise, the order of the calls on one object,
// the three steps (prepare on the main thread, the blocking work on the task pool, apply and
// settle on the main thread), the hold of the session it began under and the release of what
// the call holds, on the main thread.
// The steps given to TAsync::Run hold the call; they are made once, here, for every member.
class TAsyncCallBase : public TInterfacedObject {
public:
  // orderKey: the object whose calls run one after another (nil: none to order with).
  TAsyncCallBase(Tv8Context* context, v8bridge::TFunctionData* record, const void* orderKey) noexcept;
  ~TAsyncCallBase() override;

  // Converts nothing more: the arguments were loaded before. Makes the promise the call's
  // value; the call begins at once, or once the calls on its object before it have settled.
  void Start(v8bridge::V8FunctionCallbackInfo info);

protected:
  // The first step (on the main thread): takes the request from the object and the arguments.
  virtual void Prepare() = 0;
  // The blocking step (on a pool thread), on what Prepare took.
  virtual void Work() = 0;
  // Applies the outcome and resolves the promise with the result (on the main thread); raises
  // for a result that cannot cross.
  virtual void Settle() = 0;
  // Releases the arguments, the steps, the object and the result (on the main thread: they may
  // hold script handles and objects of the script thread).
  virtual void Release() noexcept = 0;

  // Resolves the promise with the value through a record of the result code; the record's
  // template (in and out) is the one kept in the registration record. The promise stays
  // pending for Reject when the value cannot cross.
  template <class R>
  void Resolve(const R& value) {
    TArg<R> holder;
    void* valueTemplate = VELMORAN_V8_RECORD_GET(_record, _result_type_template);
    TArg<R>::FunctionPromiseResolve(_context, _resolver, VELMORAN_V8_RECORD_GET(_record, _result_type), valueTemplate,
                                    holder, value, true);
    _resolver = nullptr;  // freed by the library
    VELMORAN_V8_RECORD_SET(_record, _result_type_template, valueTemplate);
  }

  Tv8Context* _context;  // not owned; the queued steps run only while it lives
  v8bridge::TFunctionData* _record;

private:
  // Prepare, then the work on the pool; a failing Prepare rejects.
  void Begin() noexcept;
  // The main thread's step after the work returned: a failing apply or a result that cannot
  // cross rejects the promise, so nothing stays pending.
  void Finish() noexcept;
  void Reject(const std::string& message) noexcept;
  // Lets the next call on the object begin, then releases what the call holds.
  void End() noexcept;

  v8bridge::V8PromiseResolver _resolver = nullptr;
  std::weak_ptr<Tv8Context*> _alive;
  // The session the call began under, held open until it has settled: its first step took
  // its request under that session, which the script may pop or drop meanwhile.
  TSessionHold _session;
  const void* _orderKey;
  bool _entered = false;  // in the order of its object, and not yet left
};

// The state of one asynchronous call: its arguments, the first step's call (which holds the
// object) and the steps it answered. Each is owned through a unique pointer, freed once, on
// the main thread.
template <class R, class Invoke, class... A>
class TAsyncCall final : public TAsyncCallBase {
public:
  TAsyncCall(Tv8Context* context, v8bridge::TFunctionData* record, const void* orderKey, Invoke invoke)
      : TAsyncCallBase(context, record, orderKey),
        _args(std::make_unique<TArgs<A...>>()),
        _invoke(std::make_unique<Invoke>(std::move(invoke))) {}
  TAsyncCall(const TAsyncCall&) = delete;
  TAsyncCall& operator=(const TAsyncCall&) = delete;

  void Load(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info) { _args->Load(context, info); }

private:
  void Prepare() override { _steps = std::make_unique<TAsyncSteps<R>>(_args->Apply(*_invoke)); }
  void Work() override {
    if (_steps && _steps->Work) _steps->Work();
  }
  // A void member's record has the result code 0: its promise resolves to undefined.
  void Settle() override {
    if constexpr (std::is_void_v<R>) {
      if (_steps && _steps->Apply) _steps->Apply();
      Resolve(0);
    } else {
      Resolve<R>(_steps && _steps->Apply ? _steps->Apply() : R{});
    }
  }
  void Release() noexcept override {
    _steps.reset();
    _invoke.reset();
    _args.reset();
  }

  std::unique_ptr<TArgs<A...>> _args;  // nil once released
  std::unique_ptr<Invoke> _invoke;     // nil once released
  std::unique_ptr<TAsyncSteps<R>> _steps;
};

// An asynchronous call: the arguments are converted at once (a conversion error throws and
// no promise is made); then the promise, and the three steps once the call's turn on its
// object (orderKey) has come. invoke answers the call's TAsyncSteps<R>.
template <class R, class... A, class Invoke>
void RunAsync(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, v8bridge::TFunctionData* record,
              const void* orderKey, Invoke invoke) noexcept {
  try {
    auto* call = velmoran::New<TAsyncCall<R, Invoke, A...>>(context, record, orderKey, std::move(invoke));
    RefPtr<TAsyncCallBase> hold(call);
    call->Load(context, info);
    call->Start(info);
  } catch (...) {
    ThrowCurrent(context);
  }
}

}  // namespace member_call

}  // namespace velmoran
