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
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "client/binding/async/async_call.h"
#include "client/binding/engine/call_context.h"
#include "client/binding/templates/member_handlers.h"
#include "client/binding/engine/v8_context.h"
#include "client/marshalling/value_record.h"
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

// The argument step for argument index: the record is prepared for the code, the library
// converts into it, a conversion error text raises with that text, the native value is made.
template <class A>
void LoadArgument(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, int32_t index, TArg<A>& holder) {
  holder.Init(context, ArgCode<A>(), true);
  TCallContext::RaiseText(
      v8bridge::v8_function_argument_get(context->Isolate(), context->Handle(), info, index, holder.Engine()));
  holder.Get(context);
}

// The holder of one argument: a value record, or for a rest array the vector with one record
// per element (which keep what the elements point at).
template <class A>
struct TSlot {
  TArg<A> arg;
  const A& Value() const noexcept { return arg._v; }
};
template <class E>
struct TSlot<TRest<E>> {
  std::deque<TArg<E>> holders;
  std::vector<E> values;
  const std::vector<E>& Value() const noexcept { return values; }
};

// Raises the run-time library's range error of an open array given too few arguments.
[[noreturn]] void RaiseRangeCheck();

// The arguments of one call.
template <class... A>
struct TArgs {
  std::tuple<TSlot<A>...> slots;

  void Load(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info) {
    if constexpr (IsOpenArray<A...>()) {
      constexpr int32_t fixed = static_cast<int32_t>(sizeof...(A)) - 1;
      const int32_t count = v8bridge::v8_function_argument_count(info);
      if (count == 0) return;  // the fixed ones keep their empty defaults
      if (count < fixed) RaiseRangeCheck();
      LoadFixed(context, info, std::make_index_sequence<sizeof...(A) - 1>());
      auto& rest = std::get<sizeof...(A) - 1>(slots);
      rest.values.reserve(static_cast<size_t>(count - fixed));
      for (int32_t i = fixed; i < count; ++i) {
        auto& holder = rest.holders.emplace_back();
        LoadArgument(context, info, i, holder);
        rest.values.push_back(holder._v);
      }
    } else {
      LoadFixed(context, info, std::make_index_sequence<sizeof...(A)>());
    }
  }

  // Calls f with the argument values (fixed ones, then the rest vector).
  template <class F>
  decltype(auto) Apply(F&& f) const {
    return std::apply([&](const auto&... slot) -> decltype(auto) { return f(slot.Value()...); }, slots);
  }

private:
  template <size_t... I>
  void LoadFixed([[maybe_unused]] Tv8Context* context, [[maybe_unused]] v8bridge::V8FunctionCallbackInfo info,
                 std::index_sequence<I...>) {
    (LoadArgument(context, info, static_cast<int32_t>(I), std::get<I>(slots).arg), ...);
  }
};

// The result step: the value crosses through a record of the result code; the record's
// template (in and out) is the one kept in the registration record.
template <class R>
void SetResult(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, v8bridge::TFunctionData* record,
               const R& value) {
  TArg<R> holder;
  void* value_template = VELMORAN_V8_RECORD_GET(record, _result_type_template);
  holder.Set(context, VELMORAN_V8_RECORD_GET(record, _result_type), value_template, value);
  VELMORAN_V8_RECORD_SET(record, _result_type_template, value_template);
  v8bridge::v8_function_result_set(context->Isolate(), context->Handle(), info, holder.Engine());
}

// The error step: the message of what is being handled becomes a script Error (type 0), not
// reported to the context's error callback.
void ThrowCurrent(Tv8Context* context) noexcept;
std::string CurrentMessage() noexcept;

// A synchronous call: arguments, handler (given the values), result, with the error step
// around all three.
template <class R, class... A, class Invoke>
void RunSync(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, v8bridge::TFunctionData* record,
             Invoke&& invoke) noexcept {
  try {
    TArgs<A...> args;
    args.Load(context, info);
    if constexpr (std::is_void_v<R>) {
      args.Apply(invoke);
    } else {
      const R result = args.Apply(invoke);
      SetResult<R>(context, info, record, result);
    }
  } catch (...) {
    ThrowCurrent(context);
  }
}

// The state of an asynchronous call, held by the three functions given to TAsync::Run.
template <class R, class... A>
class TAsyncCall : public TInterfacedObject {
public:
  TAsyncCall(Tv8Context* context, v8bridge::TFunctionData* record) : _context(context), _record(record) {
    args.emplace();
  }

  // Released on the main thread when the promise is settled (they may hold script handles).
  std::optional<TArgs<A...>> args;
  std::conditional_t<std::is_void_v<R>, int, R> result{};

  // Converts nothing more: the arguments were loaded before. Makes the promise the call's
  // value and starts the handler on the pool.
  template <class Invoke>
  void Start(v8bridge::V8FunctionCallbackInfo info, Invoke invoke) {
    _resolver = v8bridge::v8_function_result_promise_resolver(info);
    if (!_resolver) throw Exception("The script engine could not create a promise");
    RefPtr<TAsyncCall> self(this);
    TAsync::Run(
        _context,
        [self, invoke = std::move(invoke)]() mutable {
          if constexpr (std::is_void_v<R>) self->args->Apply(invoke);
          else self->result = self->args->Apply(invoke);
        },
        [self] { self->Resolve(); }, [self](const std::string& message) { self->Reject(message); });
  }

private:
  void Resolve() noexcept {
    try {
      TArg<std::conditional_t<std::is_void_v<R>, int, R>> holder;
      void* value_template = VELMORAN_V8_RECORD_GET(_record, _result_type_template);
      if constexpr (!std::is_void_v<R>) {
        holder.Set(_context, VELMORAN_V8_RECORD_GET(_record, _result_type), value_template, result);
        VELMORAN_V8_RECORD_SET(_record, _result_type_template, value_template);
      }
      v8bridge::v8_promise_resolve(_context->Isolate(), _context->Handle(), std::exchange(_resolver, nullptr),
                                   holder.Engine(), 1);
    } catch (...) {
      // A result that cannot cross rejects the promise; nothing stays pending.
      Reject(CurrentMessage());
    }
    Release();
  }
  void Reject(const std::string& message) noexcept {
    if (!_resolver) return;
    const std::u16string text = Utf8ToUtf16(message);
    v8bridge::v8_promise_reject(_context->Isolate(), _context->Handle(), std::exchange(_resolver, nullptr),
                                text.c_str(), 1);
    Release();
  }
  void Release() noexcept {
    args.reset();
    result = {};
  }

  Tv8Context* _context;  // not owned; the queued steps run only while it lives
  v8bridge::TFunctionData* _record;
  v8bridge::V8PromiseResolver _resolver = nullptr;
};

// An asynchronous call: the arguments are converted at once (a conversion error throws and
// no promise is made); then the promise, and the handler on a pool thread.
template <class R, class... A, class Invoke>
void RunAsync(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, v8bridge::TFunctionData* record,
              Invoke invoke) noexcept {
  try {
    RefPtr<TAsyncCall<R, A...>> call(velmoran::New<TAsyncCall<R, A...>>(context, record));
    call->args->Load(context, info);
    call->Start(info, std::move(invoke));
  } catch (...) {
    ThrowCurrent(context);
  }
}

}  // namespace member_call

}  // namespace velmoran
