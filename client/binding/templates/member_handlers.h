// The native handlers of script members, by family, and the marker of an open array.
//
// The argument types A... of a member are its script arguments in order. A trailing
// TRest<E> makes the member an open-array one: any number of further script arguments of
// element type E, which the handler receives as one std::vector<E> (before it the fixed
// ones). One generic template per family serves the fixed and the open-array forms.
//
// Handlers get their arguments as const references; R is the result type, void for none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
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

// Instance method: (context, object, arguments) -> R.
template <class T, class R, class... A>
using TMethodHandler = std::function<R(Tv8Context*, T*, const TParam<A>&...)>;
// Static method of a class, and global function: (context, arguments) -> R.
template <class R, class... A>
using TStaticHandler = std::function<R(Tv8Context*, const TParam<A>&...)>;
template <class R, class... A>
using TGlobalHandler = std::function<R(Tv8Context*, const TParam<A>&...)>;
// Constructor: (context, name of the class being constructed, the new script object,
// arguments) -> the native object (nil: the script object has no native side).
template <class T, class... A>
using TConstructorHandler = std::function<T*(Tv8Context*, const std::string&, void*, const TParam<A>&...)>;

// Property families (instance, static, named, indexed).
template <class T, class V>
using TPropertyGetHandler = std::function<V(Tv8Context*, T*)>;
template <class T, class V>
using TPropertySetHandler = std::function<void(Tv8Context*, T*, const V&)>;
template <class V>
using TStaticPropertyGetHandler = std::function<V(Tv8Context*)>;
template <class V>
using TStaticPropertySetHandler = std::function<void(Tv8Context*, const V&)>;
template <class T, class V>
using TNamedPropertyGetHandler = std::function<V(Tv8Context*, T*, const std::string&)>;
template <class T, class V>
using TNamedPropertySetHandler = std::function<void(Tv8Context*, T*, const std::string&, const V&)>;
template <class T>
using TNamedPropertyEnumHandler = std::function<std::vector<std::string>(Tv8Context*, T*)>;
template <class T, class V>
using TIndexedPropertyGetHandler = std::function<V(Tv8Context*, T*, int32_t)>;
template <class T, class V>
using TIndexedPropertySetHandler = std::function<void(Tv8Context*, T*, int32_t, const V&)>;
template <class T>
using TIndexedPropertyLengthHandler = std::function<int32_t(Tv8Context*, T*)>;
template <class T>
using TIndexedPropertyDeleteHandler = std::function<void(Tv8Context*, T*, int32_t)>;

}  // namespace velmoran
