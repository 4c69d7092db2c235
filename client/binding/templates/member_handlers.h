// The native handlers of script members, by family, and the marker of an open array.
//
// The argument types A... of a member are its script arguments in order. A trailing
// TRest<E> makes the member an open-array one: any number of further script arguments of
// element type E, which the handler receives as one std::vector<E> (before it the fixed
// ones). One generic template per family serves the fixed and the open-array forms.
//
// Handlers get their arguments as const references; R is the result type, void for none.
// A handler is a TMemberHandler: a function or a lambda without captures is kept as a plain
// function pointer (nothing allocated, nothing instantiated per member but the lambda
// itself); any other callable (a lambda with captures, a std::function) is kept as an owned
// copy. kAsync marks the registration of an asynchronous member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmoran {

class Tv8Context;

// The element type of a trailing rest array.
template <class E>
struct TRest {
  using Element = E;
};

template <class A>
struct IsRest : std::false_type {};
template <class E>
struct IsRest<TRest<E>> : std::true_type {};

// What a handler receives for an argument type: the value, or the vector of a rest array.
template <class A>
struct ParamOf {
  using type = A;
};
template <class E>
struct ParamOf<TRest<E>> {
  using type = std::vector<E>;
};
template <class A>
using TParam = typename ParamOf<A>::type;

// Whether the last of the argument types is a rest array (only the last may be one).
template <class... A>
constexpr bool IsOpenArray() {
  if constexpr (sizeof...(A) == 0) {
    return false;
  } else {
    constexpr bool rest[] = {IsRest<A>::value...};
    for (size_t i = 0; i + 1 < sizeof...(A); ++i)
      if (rest[i]) return false;
    return rest[sizeof...(A) - 1];
  }
}

// Registers a member as asynchronous: its handler (TAsyncSteps below) runs in three steps,
// only the blocking one on the task pool, and the script gets a promise. The choice is the registration's type, so a synchronous member never builds the
// asynchronous path.
struct TAsyncMember {
  explicit TAsyncMember() = default;
};
inline constexpr TAsyncMember kAsync{};

// Raises the assertion error of a call through an empty handler.
[[noreturn]] void RaiseEmptyHandler();

template <class Signature>
class TMemberHandler;

// A handler of the signature R(P...): empty, a function pointer, or an owned callable.
template <class R, class... P>
class TMemberHandler<R(P...)> {
public:
  using TFunction = R (*)(P...);

  TMemberHandler() noexcept = default;
  TMemberHandler(std::nullptr_t) noexcept {}
  TMemberHandler(TFunction function) noexcept : _function(function) {}
  // A lambda without captures whose call fits the signature becomes a function pointer; a
  // null function pointer or an empty std::function gives an empty handler.
  template <class F>
    requires(!std::is_same_v<F, TMemberHandler> && !std::is_same_v<F, std::nullptr_t> &&
             (std::is_convertible_v<F, TFunction> || std::is_invocable_r_v<R, F&, P...>))
  TMemberHandler(F callable) {
    if constexpr (std::is_convertible_v<F, TFunction>) {
      _function = callable;
    } else if constexpr (std::is_empty_v<F> && std::is_trivially_default_constructible_v<F> &&
                         std::is_trivially_copyable_v<F>) {
      _function = &CallStateless<F>;
    } else {
      if constexpr (std::is_constructible_v<bool, const F&>)
        if (!static_cast<bool>(callable)) return;
      _closure = std::make_unique<TClosureOf<F>>(std::move(callable));
    }
  }

  TMemberHandler(const TMemberHandler& other)
      : _function(other._function), _closure(other._closure ? other._closure->Clone() : nullptr) {}
  TMemberHandler(TMemberHandler&& other) noexcept
      : _function(std::exchange(other._function, nullptr)), _closure(std::move(other._closure)) {}
  TMemberHandler& operator=(TMemberHandler other) noexcept {
    std::swap(_function, other._function);
    std::swap(_closure, other._closure);
    return *this;
  }

  explicit operator bool() const noexcept { return _function || _closure; }
  // The plain function the handler calls; nil for an owned callable and for none.
  TFunction Function() const noexcept { return _function; }

  R operator()(P... args) const {
    if (_function) return _function(std::forward<P>(args)...);
    if (!_closure) RaiseEmptyHandler();
    return _closure->Call(std::forward<P>(args)...);
  }

private:
  struct TClosure {
    virtual ~TClosure() = default;
    virtual R Call(P... args) = 0;
    virtual std::unique_ptr<TClosure> Clone() const = 0;
  };
  template <class F>
  struct TClosureOf final : TClosure {
    explicit TClosureOf(F callable) : f(std::move(callable)) {}
    R Call(P... args) override {
      if constexpr (std::is_void_v<R>) f(std::forward<P>(args)...);
      else return static_cast<R>(f(std::forward<P>(args)...));
    }
    std::unique_ptr<TClosure> Clone() const override { return std::make_unique<TClosureOf>(f); }
    F f;
  };
  // The call of a lambda without captures whose own signature differs (arguments taken by
  // value, a result that converts): any object of it is as good as another.
  template <class F>
  static R CallStateless(P... args) {
    if constexpr (std::is_void_v<R>) F{}(std::forward<P>(args)...);
    else return static_cast<R>(F{}(std::forward<P>(args)...));
  }

  TFunction _function = nullptr;
  std::unique_ptr<TClosure> _closure;
};

// What the first step of an asynchronous member answers, made on the script thread from the
// object and the arguments: Work, the blocking part, runs on a pool thread on data that the
// steps own (never the object, never the engine); Apply runs on the script thread when the
// call settles and makes the result from what Work left. Either may be empty (no Apply: the
// default result).
template <class R>
struct TAsyncSteps {
  std::function<void()> Work;
  std::function<R()> Apply;
};

// Instance method: (context, object, arguments) -> R.
template <class T, class R, class... A>
using TMethodHandler = TMemberHandler<R(Tv8Context*, T*, const TParam<A>&...)>;
// Static method of a class, and global function: (context, arguments) -> R.
template <class R, class... A>
using TStaticHandler = TMemberHandler<R(Tv8Context*, const TParam<A>&...)>;
template <class R, class... A>
using TGlobalHandler = TMemberHandler<R(Tv8Context*, const TParam<A>&...)>;
// Asynchronous instance and static method: the first step, (context[, object], arguments) ->
// the steps that give R.
template <class T, class R, class... A>
using TAsyncMethodHandler = TMemberHandler<TAsyncSteps<R>(Tv8Context*, T*, const TParam<A>&...)>;
template <class R, class... A>
using TAsyncStaticHandler = TMemberHandler<TAsyncSteps<R>(Tv8Context*, const TParam<A>&...)>;
// Constructor: (context, name of the class being constructed, the new script object,
// arguments) -> the native object (nil: the script object has no native side).
template <class T, class... A>
using TConstructorHandler = TMemberHandler<T*(Tv8Context*, const std::string&, void*, const TParam<A>&...)>;

// Property families (instance, static, named, indexed).
template <class T, class V>
using TPropertyGetHandler = TMemberHandler<V(Tv8Context*, T*)>;
template <class T, class V>
using TPropertySetHandler = TMemberHandler<void(Tv8Context*, T*, const V&)>;
template <class V>
using TStaticPropertyGetHandler = TMemberHandler<V(Tv8Context*)>;
template <class V>
using TStaticPropertySetHandler = TMemberHandler<void(Tv8Context*, const V&)>;
template <class T, class V>
using TNamedPropertyGetHandler = TMemberHandler<V(Tv8Context*, T*, const std::string&)>;
template <class T, class V>
using TNamedPropertySetHandler = TMemberHandler<void(Tv8Context*, T*, const std::string&, const V&)>;
template <class T>
using TNamedPropertyEnumHandler = TMemberHandler<std::vector<std::string>(Tv8Context*, T*)>;
template <class T, class V>
using TIndexedPropertyGetHandler = TMemberHandler<V(Tv8Context*, T*, int32_t)>;
template <class T, class V>
using TIndexedPropertySetHandler = TMemberHandler<void(Tv8Context*, T*, int32_t, const V&)>;
template <class T>
using TIndexedPropertyLengthHandler = TMemberHandler<int32_t(Tv8Context*, T*)>;
template <class T>
using TIndexedPropertyDeleteHandler = TMemberHandler<void(Tv8Context*, T*, int32_t)>;

}  // namespace velmoran
