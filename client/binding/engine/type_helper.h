// TTypeHelper: the value type codes of native types and Variant types, and back; the
// element sizes of the codes; the native objects and interfaces that Variants hold.
//
// The native types a value record carries and their codes (V8TypeOf<T>):
//   bool 1, int8_t 2, uint8_t 3, int16_t 4, uint16_t 5, int32_t 6, uint32_t 7, int64_t 8,
//   uint64_t 9, float 10, double 11 (a TDateTime crosses as 12 when the caller names it),
//   const char16_t* 101, const char* 102, std::u16string 201, std::string 202 (UTF-8),
//   RefPtr of a handle class its own code (302..308, 600), RefPtr of another Tv8Object
//   class 301, RefPtr<Void> 0, RefPtr of another interface 304, Variant 501,
//   char, char8_t and char16_t 4, any enumeration 6 (bool is no enumeration here: 1),
//   std::vector<E>, std::array<E, N> and E[N] 0x100000 plus the code of E.
// Sets have no counterpart among the native types, so no code is given for them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "client/binding/handles/script_handles.h"
#include "common/base/variant.h"
#include "engine_bridge/v8_api.h"

namespace velmoran {

// The result type of a script call whose value is not wanted: its code is 0, so nothing is
// converted and the call answers nil.
class Void : public virtual IInterface {};

template <class T>
struct IsRefPtr : std::false_type {};
template <class T>
struct IsRefPtr<RefPtr<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
  using Element = E;
};

template <class T>
struct IsStdArray : std::false_type {};
template <class E, size_t N>
struct IsStdArray<std::array<E, N>> : std::true_type {
  using Element = E;
};

template <class T>
constexpr int32_t V8TypeOf();

// The code of a static array of E: 0x100000 plus the code of E, which may not be an array.
template <class E>
constexpr int32_t V8ArrayTypeOf() {
  static_assert(!std::is_array_v<E> && !IsStdArray<E>::value && !IsVector<E>::value,
                "an array of arrays has no script value type code");
  return v8bridge::kV8TypedArray + V8TypeOf<E>();
}

template <class T>
constexpr int32_t V8TypeOf() {
  using namespace v8bridge;
  if constexpr (std::is_same_v<T, bool>) return kV8Boolean;
  else if constexpr (std::is_same_v<T, int8_t>) return kV8Int8;
  else if constexpr (std::is_same_v<T, uint8_t>) return kV8Uint8;
  else if constexpr (std::is_same_v<T, int16_t>) return kV8Int16;
  else if constexpr (std::is_same_v<T, uint16_t>) return kV8Uint16;
  else if constexpr (std::is_same_v<T, int32_t>) return kV8Int32;
  else if constexpr (std::is_same_v<T, uint32_t>) return kV8Uint32;
  else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, long long>) return kV8Int64;
  else if constexpr (std::is_same_v<T, uint64_t> || std::is_same_v<T, unsigned long long>) return kV8Uint64;
  else if constexpr (std::is_same_v<T, float>) return kV8Float;
  else if constexpr (std::is_same_v<T, double>) return kV8Double;
  else if constexpr (std::is_same_v<T, const char16_t*>) return kV8String;
  else if constexpr (std::is_same_v<T, const char*>) return kV8Utf8String;
  else if constexpr (std::is_same_v<T, std::u16string>) return kV8String2;
  else if constexpr (std::is_same_v<T, std::string>) return kV8Utf8String2;
  else if constexpr (std::is_same_v<T, Variant>) return kV8Variant;
  // 8- and 16-bit characters travel as 16-bit integers, enumerations as 32-bit ones.
  else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t>)
    return kV8Int16;
  else if constexpr (std::is_enum_v<T>) return kV8Int32;
  else if constexpr (std::is_bounded_array_v<T>) return V8ArrayTypeOf<std::remove_cv_t<std::remove_extent_t<T>>>();
  else if constexpr (IsStdArray<T>::value) return V8ArrayTypeOf<typename IsStdArray<T>::Element>();
  else if constexpr (IsRefPtr<T>::value) {
    using X = typename IsRefPtr<T>::Target;
    if constexpr (std::is_same_v<X, Void>) return kV8Undefined;
    else if constexpr (std::is_same_v<X, Tv8ClassConstructor>) return kV8ClassConstructor;
    else if constexpr (std::is_same_v<X, Tv8Promise>) return kV8Promise;
    else if constexpr (std::is_same_v<X, Tv8PromiseResolver>) return kV8PromiseResolver;
    else if constexpr (std::is_same_v<X, Tv8Function> || std::is_same_v<X, Tv8Callable>) return kV8Function;
    else if constexpr (std::is_same_v<X, Tv8ModuleNamespace>) return kV8ModuleNamespace;
    else if constexpr (std::is_same_v<X, TV8Array>) return kV8Array;
    else if constexpr (std::is_same_v<X, Tv8JsObject>) return kV8PlainObject;
    else if constexpr (std::is_base_of_v<TObject, X>) return kV8Object;
    else return kV8Object2;
  } else if constexpr (IsVector<T>::value) {
    return kV8TypedArray + V8TypeOf<typename IsVector<T>::Element>();
  } else {
    static_assert(sizeof(T) == 0, "this native type has no script value type code");
    return 0;
  }
}

struct TTypeHelper {
  // Bytes per element of a code (0 for codes without a fixed width).
  static int32_t GetTypeSize(int32_t code) noexcept;
  // The code of a native type (the table at the top of this header).
  // A type without a code is refused when the call is compiled, in place of an assertion
  // failure naming the type at run time: the compiler's message names the type, and no
  // program that would fail there can be built.
  template <class T>
  static constexpr int32_t GetV8Type() noexcept {
    return V8TypeOf<T>();
  }
  // The code of a Variant type number.
  static int32_t GetV8Type(uint16_t var_type) noexcept;
  // The Variant type number of a code (0 when none).
  static uint16_t GetVariantType(int32_t code) noexcept;
  // Raises "Only Tv8Object objects are supported" for an object that is not a Tv8Object.
  static void InheritsAssert(TObject* obj);
  // An object as a Variant: a script value handle under the type code of its value, any other
  // object (a native one) as an interface reference of type 13; nil as an empty Variant.
  static Variant ObjectAsVariant(Tv8Object* obj);
  // The Tv8Object behind a Variant of type 9, 13, 73 or 512..517; nil for any other.
  static Tv8Object* VariantAsV8Object(const Variant& v) noexcept;
  template <class T>
  static T* VariantAsObject(const Variant& v) noexcept {
    return dynamic_cast<T*>(VariantAsV8Object(v));
  }
  template <class T>
  static bool VariantIsObject(const Variant& v, T*& obj) noexcept {
    obj = VariantAsObject<T>(v);
    return obj != nullptr;
  }
  // Whether the Variant holds a T (VariantAsObject is not nil).
  template <class T>
  static bool VariantIsObject(const Variant& v) noexcept {
    return VariantAsObject<T>(v) != nullptr;
  }
  // The interface I of the Variant's reference (9, 13) or of the Tv8Object it holds.
  template <class I>
  static RefPtr<I> VariantAsInterface(const Variant& v) {
    if (v.Type() == varDispatch || v.Type() == varUnknown) {
      if (I* i = dynamic_cast<I*>(v.Interface().get())) return RefPtr<I>(i);
      return nullptr;
    }
    return RefPtr<I>(dynamic_cast<I*>(VariantAsV8Object(v)));
  }
};

}  // namespace velmoran
