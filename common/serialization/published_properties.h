// Published properties: the persistent state of a serializable class, declared as one
// static, ordered property table per class (inherited properties first). The JSON, XML
// and binary forms all walk that one table (common/object_serializer.cpp).
//
// Declaring a class:
//
//     class TPoint : public TInterfacedObject, public virtual IPublished {
//     public:
//       VELMORAN_PUBLISHED_PROPERTIES
//       ...
//     private:
//       int32_t fX = 0;
//       std::string fName;
//       int32_t GetY() const; void SetY(int32_t);
//     };
//
//     const TPropertyTable& TPoint::PropertyTable() {
//       static const TPropertyTable table(nullptr, {  // or &TBase::PropertyTable()
//           Property<&TPoint::fX>("x").Default(0),
//           Property<&TPoint::GetY, &TPoint::SetY>("y"),
//           Property<&TPoint::fName>("name"),
//       });
//       return table;
//     }
//
// A descendant passes its ancestor's table as the parent; a property it declares again
// keeps the ancestor's place and takes the new descriptor.
//
// The kind of a property follows from its C++ type: bool (Boolean), int8..int32 and
// uint8..uint16 (integer), uint32_t (Cardinal), int64_t, uint64_t (UInt64), float, double
// (floating point; .DateTime(), .Date() or .Time() make a date-time property), char
// (8-bit character), char16_t (16-bit character), std::string (UTF-16 string on the wire;
// .Ansi() makes it an 8-bit string, .Wide() a wide string), Variant, enumerations with
// VELMORAN_ENUM_NAMES, TSet<E>, std::vector<T> (dynamic array), pointers and RefPtr's to
// TObject descendants and TObject descendants held by value (object), RefPtr's to other
// interfaces (interface).
//
// Getter: a data member or a const member function returning the value. Setter: a data
// member, a member function taking the value, or nullptr for none (the default when the
// getter is a member function; a data member getter is also its setter unless ReadOnly()).
//
// Threads: a class's table is made once, on first use (a function-local static, which the
// language makes once even when threads meet there), and only read afterwards, from any
// thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/enum_type_info.h"
#include "common/base/variant.h"

namespace velmoran {

// The kinds of run-time type information that published properties have.
enum class TTypeKind : uint8_t {
  Unknown,
  Integer,
  Char,
  Enumeration,
  Float,
  String,  // short string
  Set,
  Class,
  Method,
  WChar,
  LString,  // 8-bit string
  WString,  // wide string
  Variant,
  Array,
  Record,
  Interface,
  Int64,
  DynArray,
  UString,  // UTF-16 string
  ClassRef,
  Pointer,
  Procedure,
};

// The exact types that the walker tells apart within a kind.
enum class TExactType : uint8_t {
  None,
  Cardinal,  // 32-bit unsigned among integers
  Boolean,   // among enumerations
  UInt64,    // among 64-bit integers
  DateTime,  // the date-time types among floating point
  Date,
  Time,
  Single,
  Currency,
};

// "No declared default".
inline constexpr int32_t NoDefault = static_cast<int32_t>(0x80000000u);

// Accessors. Ordinals (integers, characters, enumerations, sets, Boolean) and 64-bit
// integers travel as int64_t (UInt64 as its bit pattern), floating point as double,
// strings as UTF-8 text, dynamic arrays as variant arrays.
struct TPropAccessors {
  int64_t (*GetOrd)(TObject*) = nullptr;
  void (*SetOrd)(TObject*, int64_t) = nullptr;
  double (*GetFloat)(TObject*) = nullptr;
  void (*SetFloat)(TObject*, double) = nullptr;
  std::string (*GetStr)(TObject*) = nullptr;
  const std::string* (*PeekStr)(TObject*) = nullptr;  // fields only: no copy
  void (*SetStr)(TObject*, std::string&&) = nullptr;
  // Settable fields: the field itself, so that a reader can fill it in place. It stands
  // only while the setter is still the plain assignment declared with it (RefStrSet /
  // RefVarSet); a setter put in later goes through the setter (see InPlaceStr / InPlaceVar).
  std::string* (*RefStr)(TObject*) = nullptr;
  void (*RefStrSet)(TObject*, std::string&&) = nullptr;
  Variant (*GetVar)(TObject*) = nullptr;
  const Variant* (*PeekVar)(TObject*) = nullptr;  // fields only: no copy
  void (*SetVar)(TObject*, Variant&&) = nullptr;
  Variant* (*RefVar)(TObject*) = nullptr;
  void (*RefVarSet)(TObject*, Variant&&) = nullptr;

  std::string* InPlaceStr(TObject* o) const {
    return RefStr && SetStr == RefStrSet ? RefStr(o) : nullptr;
  }
  Variant* InPlaceVar(TObject* o) const {
    return RefVar && SetVar == RefVarSet ? RefVar(o) : nullptr;
  }
  TObject* (*GetObj)(TObject*) = nullptr;
  void (*SetObj)(TObject*, TObject*) = nullptr;
  RefPtr<IInterface> (*GetIntf)(TObject*) = nullptr;
  void (*SetIntf)(TObject*, const RefPtr<IInterface>&) = nullptr;
};

struct TPropInfo {
  std::string Name;
  TTypeKind Kind = TTypeKind::Unknown;
  TExactType Exact = TExactType::None;
  const TEnumTypeInfo* EnumInfo = nullptr;  // enumerations and sets
  int64_t MinValue = 0;                      // range of integer kinds
  int64_t MaxValue = 0;
  int32_t DefaultValue = NoDefault;
  bool HasGetter = false;
  bool HasSetter = false;
  bool StoredAlways = true;                  // false: never stored (unless StoredProc)
  bool (*StoredProc)(TObject*) = nullptr;    // stored predicate of the object
  bool ResetWhenAbsent = true;               // false: a read that does not name it leaves it
  TPropAccessors Access;

  bool HasDefault() const noexcept { return DefaultValue != NoDefault; }
  bool IsStored(TObject* obj) const { return StoredProc ? StoredProc(obj) : StoredAlways; }
  bool IsOrdinal() const noexcept {
    return Kind == TTypeKind::Integer || Kind == TTypeKind::Char ||
           Kind == TTypeKind::Enumeration || Kind == TTypeKind::Set ||
           Kind == TTypeKind::WChar;
  }
  bool IsDateTime() const noexcept {
    return Kind == TTypeKind::Float &&
           (Exact == TExactType::DateTime || Exact == TExactType::Date || Exact == TExactType::Time);
  }

  // Declaration modifiers.
  TPropInfo&& Default(int32_t value) && { DefaultValue = value; return std::move(*this); }
  TPropInfo&& NotStored() && { StoredAlways = false; return std::move(*this); }
  TPropInfo&& Stored(bool (*predicate)(TObject*)) && { StoredProc = predicate; return std::move(*this); }
  TPropInfo&& KeepWhenAbsent() && { ResetWhenAbsent = false; return std::move(*this); }
  TPropInfo&& ReadOnly() && {
    HasSetter = false;
    Access.RefStr = nullptr;
    Access.RefVar = nullptr;
    return std::move(*this);
  }
  TPropInfo&& DateTime() && { Exact = TExactType::DateTime; return std::move(*this); }
  TPropInfo&& Date() && { Exact = TExactType::Date; return std::move(*this); }
  TPropInfo&& Time() && { Exact = TExactType::Time; return std::move(*this); }
  TPropInfo&& Currency() && { Exact = TExactType::Currency; return std::move(*this); }
  TPropInfo&& Ansi() && { Kind = TTypeKind::LString; return std::move(*this); }
  TPropInfo&& Wide() && { Kind = TTypeKind::WString; return std::move(*this); }
};

class TPropertyTable {
public:
  // The ancestor's table (or nullptr) and the class's own declarations in order.
  TPropertyTable(const TPropertyTable* parent, std::initializer_list<TPropInfo> own);
  TPropertyTable(const TPropertyTable* parent, std::vector<TPropInfo> own);

  // Every property, inherited ones first.
  const std::vector<TPropInfo>& Properties() const noexcept { return fProps; }
  size_t Count() const noexcept { return fProps.size(); }
  bool Empty() const noexcept { return fProps.empty(); }
  // The position of the property of that name (ASCII letter case ignored); -1 when none.
  // `hint` is tried first (the walker passes the position after the last match).
  int32_t IndexOf(std::string_view name, size_t hint = 0) const noexcept {
    if (hint < fProps.size() && AsciiSameText(fProps[hint].Name, name)) return static_cast<int32_t>(hint);
    return Search(name);
  }
  const TPropInfo* Find(std::string_view name) const noexcept {
    const int32_t i = IndexOf(name);
    return i < 0 ? nullptr : &fProps[static_cast<size_t>(i)];
  }

private:
  int32_t Search(std::string_view name) const noexcept;  // every position from the first

  std::vector<TPropInfo> fProps;
};

// Answered by every class with published properties (through VELMORAN_PUBLISHED_PROPERTIES).
// Not counted; inherit it virtually.
class IPublished {
public:
  virtual const TPropertyTable& _PublishedProperties() const noexcept = 0;

protected:
  ~IPublished() = default;
};

// The property table of an object; nullptr when its class publishes nothing.
inline const TPropertyTable* GetPropertyTable(TObject* obj) noexcept {
  if (!obj) return nullptr;
  const auto* published = dynamic_cast<const IPublished*>(obj);
  return published ? &published->_PublishedProperties() : nullptr;
}

// True when the object's class declares at least one published property.
inline bool HasPublishedProperties(TObject* obj) noexcept {
  const TPropertyTable* t = GetPropertyTable(obj);
  return t && !t->Empty();
}

#define VELMORAN_PUBLISHED_PROPERTIES                                                   \
  static const ::velmoran::TPropertyTable& PropertyTable();                            \
  const ::velmoran::TPropertyTable& _PublishedProperties() const noexcept override {  \
    return PropertyTable();                                                             \
  }

// ---- Declaration machinery ----------------------------------------------------------------

namespace prop_detail {

template <class T> struct IsRefPtr : std::false_type { using Element = void; };
template <class T> struct IsRefPtr<RefPtr<T>> : std::true_type { using Element = T; };
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type { using Element = T; };
template <class T> struct IsSet : std::false_type {};
template <class E> struct IsSet<TSet<E>> : std::true_type { using Element = E; };

// Getter traits: data members and member functions.
template <auto M> struct Getter;
template <class C, class T, T C::*M>
  requires(!std::is_function_v<T>)
struct Getter<M> {
  using Class = C;
  using Value = T;
  static constexpr bool IsField = true;
  static const T& Get(TObject* o) { return static_cast<C*>(o)->*M; }
  static T& Ref(TObject* o) { return static_cast<C*>(o)->*M; }
  static void Set(TObject* o, T v) { static_cast<C*>(o)->*M = std::move(v); }
};
template <class C, class R, R (C::*F)() const> struct Getter<F> {
  using Class = C;
  using Value = std::decay_t<R>;
  static constexpr bool IsField = false;
  static R Get(TObject* o) { return (static_cast<C*>(o)->*F)(); }
};
template <class C, class R, R (C::*F)() const noexcept> struct Getter<F> {
  using Class = C;
  using Value = std::decay_t<R>;
  static constexpr bool IsField = false;
  static R Get(TObject* o) { return (static_cast<C*>(o)->*F)(); }
};
template <class C, class R, R (C::*F)()> struct Getter<F> {
  using Class = C;
  using Value = std::decay_t<R>;
  static constexpr bool IsField = false;
  static R Get(TObject* o) { return (static_cast<C*>(o)->*F)(); }
};

template <auto S, class V> struct Setter;
template <class V> struct Setter<nullptr, V> {
  static constexpr bool Present = false;
  static void Set(TObject*, V) {}
};
template <class C, class T, T C::*M, class V>
  requires(!std::is_function_v<T>)
struct Setter<M, V> {
  static constexpr bool Present = true;
  static void Set(TObject* o, V v) { static_cast<C*>(o)->*M = std::move(v); }
};
template <class C, class P, void (C::*F)(P), class V> struct Setter<F, V> {
  static constexpr bool Present = true;
  static void Set(TObject* o, V v) { (static_cast<C*>(o)->*F)(std::move(v)); }
};
template <class C, class P, void (C::*F)(P) noexcept, class V> struct Setter<F, V> {
  static constexpr bool Present = true;
  static void Set(TObject* o, V v) { (static_cast<C*>(o)->*F)(std::move(v)); }
};

// Conversions of dynamic arrays to and from variant arrays.
template <class T> constexpr uint16_t ElementVarType() {
  if constexpr (std::is_same_v<T, bool>) return varBoolean;
  else if constexpr (std::is_same_v<T, int8_t>) return varShortInt;
  else if constexpr (std::is_same_v<T, uint8_t>) return varByte;
  else if constexpr (std::is_same_v<T, int16_t>) return varSmallint;
  else if constexpr (std::is_same_v<T, uint16_t>) return varWord;
  else if constexpr (std::is_same_v<T, int32_t>) return varInteger;
  else if constexpr (std::is_same_v<T, uint32_t>) return varLongWord;
  else if constexpr (std::is_same_v<T, int64_t>) return varInt64;
  else if constexpr (std::is_same_v<T, uint64_t>) return varUInt64;
  else if constexpr (std::is_same_v<T, float>) return varSingle;
  else if constexpr (std::is_same_v<T, double>) return varDouble;
  else if constexpr (std::is_same_v<T, std::string>) return varUString;
  else if constexpr (std::is_same_v<T, Variant>) return varVariant;
  else static_assert(sizeof(T) == 0, "unsupported dynamic array element type");
}

template <class T> Variant VectorToVariant(const std::vector<T>& v) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    return Variant::FromBytes(v);
  } else {
    Variant a = Variant::CreateArray(ElementVarType<T>(), v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      if constexpr (std::is_same_v<T, bool>) a.SetElement(i, Variant(static_cast<bool>(v[i])));
      else a.SetElement(i, Variant(v[i]));
    }
    return a;
  }
}

template <class T> std::vector<T> VariantToVector(const Variant& a) {
  std::vector<T> v;
  if (!a.IsArray()) return v;
  const size_t n = a.ArrayCount();
  v.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const Variant e = a.Element(i);
    if constexpr (std::is_same_v<T, bool>) v.push_back(e.AsBoolean());
    else if constexpr (std::is_same_v<T, std::string>) v.push_back(e.AsString());
    else if constexpr (std::is_same_v<T, Variant>) v.push_back(e);
    else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) v.push_back(static_cast<T>(e.AsDouble()));
    else if constexpr (std::is_same_v<T, uint64_t>) v.push_back(e.AsUInt64());
    else v.push_back(static_cast<T>(e.AsInt64()));
  }
  return v;
}

template <class T> constexpr bool IsTObject = std::is_base_of_v<TObject, T>;

}  // namespace prop_detail

// Declares one published property (see the header comment).
template <auto G, auto S = nullptr>
TPropInfo Property(std::string name) {
  using GT = prop_detail::Getter<G>;
  using V = typename GT::Value;
  TPropInfo p;
  p.Name = std::move(name);
  p.HasGetter = true;

  constexpr bool explicitSetter = !std::is_same_v<decltype(S), std::nullptr_t>;
  constexpr bool fieldSetter = !explicitSetter && GT::IsField;

  if constexpr (std::is_same_v<V, bool>) {
    p.Kind = TTypeKind::Enumeration;
    p.Exact = TExactType::Boolean;
    p.MinValue = 0;
    p.MaxValue = 1;
    static const TEnumTypeInfo boolInfo{"Boolean", {"False", "True"}};
    p.EnumInfo = &boolInfo;
    p.Access.GetOrd = [](TObject* o) -> int64_t { return GT::Get(o) ? 1 : 0; };
    if constexpr (explicitSetter) {
      p.HasSetter = true;
      p.Access.SetOrd = [](TObject* o, int64_t v) { prop_detail::Setter<S, bool>::Set(o, v != 0); };
    } else if constexpr (fieldSetter) {
      p.HasSetter = true;
      p.Access.SetOrd = [](TObject* o, int64_t v) { GT::Ref(o) = v != 0; };
    }
  } else if constexpr (std::is_enum_v<V>) {
    p.Kind = TTypeKind::Enumeration;
    p.EnumInfo = &GetEnumTypeInfo(static_cast<V*>(nullptr));
    p.MinValue = 0;
    p.MaxValue = static_cast<int64_t>(p.EnumInfo->Names.size()) - 1;
    p.Access.GetOrd = [](TObject* o) -> int64_t { return static_cast<int64_t>(GT::Get(o)); };
    if constexpr (explicitSetter) {
      p.HasSetter = true;
      p.Access.SetOrd = [](TObject* o, int64_t v) { prop_detail::Setter<S, V>::Set(o, static_cast<V>(v)); };
    } else if constexpr (fieldSetter) {
      p.HasSetter = true;
      p.Access.SetOrd = [](TObject* o, int64_t v) { GT::Ref(o) = static_cast<V>(v); };
    }
  } else if constexpr (prop_detail::IsSet<V>::value) {
    using E = typename prop_detail::IsSet<V>::Element;
    p.Kind = TTypeKind::Set;
    p.EnumInfo = &GetEnumTypeInfo(static_cast<E*>(nullptr));
    p.Access.GetOrd = [](TObject* o) -> int64_t { return static_cast<int64_t>(GT::Get(o).Bits()); };
    if constexpr (explicitSetter) {
      p.HasSetter = true;
      p.Access.SetOrd = [](TObject* o, int64_t v) { prop_detail::Setter<S, V>::Set(o, V::FromBits(static_cast<uint64_t>(v))); };
    } else if constexpr (fieldSetter) {
      p.HasSetter = true;
      p.Access.SetOrd = [](TObject* o, int64_t v) { GT::Ref(o) = V::FromBits(static_cast<uint64_t>(v)); };
    }
  } else if constexpr (std::is_same_v<V, char> || std::is_same_v<V, char16_t> ||
                       (std::is_integral_v<V> && sizeof(V) <= 4) ||
                       std::is_same_v<V, int64_t> || std::is_same_v<V, uint64_t> ||
                       std::is_same_v<V, long long> || std::is_same_v<V, unsigned long long>) {
    if constexpr (std::is_same_v<V, char>) {
      p.Kind = TTypeKind::Char;
      p.MinValue = 0;
      p.MaxValue = 255;
      p.Access.GetOrd = [](TObject* o) -> int64_t { return static_cast<unsigned char>(GT::Get(o)); };
    } else if constexpr (std::is_same_v<V, char16_t>) {
      p.Kind = TTypeKind::WChar;
      p.MinValue = 0;
      p.MaxValue = 0xFFFF;
      p.Access.GetOrd = [](TObject* o) -> int64_t { return static_cast<int64_t>(GT::Get(o)); };
    } else if constexpr (sizeof(V) == 8) {
      p.Kind = TTypeKind::Int64;
      if constexpr (std::is_unsigned_v<V>) p.Exact = TExactType::UInt64;
      p.MinValue = INT64_MIN;
      p.MaxValue = INT64_MAX;
      p.Access.GetOrd = [](TObject* o) -> int64_t { return static_cast<int64_t>(GT::Get(o)); };
    } else {
      p.Kind = TTypeKind::Integer;
      if constexpr (std::is_same_v<V, uint32_t>) p.Exact = TExactType::Cardinal;
      p.MinValue = static_cast<int64_t>(std::numeric_limits<V>::min());
      p.MaxValue = static_cast<int64_t>(std::numeric_limits<V>::max());
      p.Access.GetOrd = [](TObject* o) -> int64_t { return static_cast<int64_t>(GT::Get(o)); };
    }
    if constexpr (explicitSetter) {
      p.HasSetter = true;
      p.Access.SetOrd = [](TObject* o, int64_t v) { prop_detail::Setter<S, V>::Set(o, static_cast<V>(v)); };
    } else if constexpr (fieldSetter) {
      p.HasSetter = true;
      p.Access.SetOrd = [](TObject* o, int64_t v) { GT::Ref(o) = static_cast<V>(v); };
    }
  } else if constexpr (std::is_floating_point_v<V>) {
    p.Kind = TTypeKind::Float;
    if constexpr (std::is_same_v<V, float>) p.Exact = TExactType::Single;
    p.Access.GetFloat = [](TObject* o) -> double { return static_cast<double>(GT::Get(o)); };
    if constexpr (explicitSetter) {
      p.HasSetter = true;
      p.Access.SetFloat = [](TObject* o, double v) { prop_detail::Setter<S, V>::Set(o, static_cast<V>(v)); };
    } else if constexpr (fieldSetter) {
      p.HasSetter = true;
      p.Access.SetFloat = [](TObject* o, double v) { GT::Ref(o) = static_cast<V>(v); };
    }
  } else if constexpr (std::is_same_v<V, std::string>) {
    p.Kind = TTypeKind::UString;
    p.Access.GetStr = [](TObject* o) -> std::string { return GT::Get(o); };
    if constexpr (GT::IsField) p.Access.PeekStr = [](TObject* o) -> const std::string* { return &GT::Ref(o); };
    if constexpr (explicitSetter) {
      p.HasSetter = true;
      p.Access.SetStr = [](TObject* o, std::string&& v) { prop_detail::Setter<S, std::string>::Set(o, std::move(v)); };
    } else if constexpr (fieldSetter) {
      p.HasSetter = true;
      p.Access.SetStr = [](TObject* o, std::string&& v) { GT::Ref(o) = std::move(v); };
      p.Access.RefStr = [](TObject* o) -> std::string* { return &GT::Ref(o); };
      p.Access.RefStrSet = p.Access.SetStr;
    }
  } else if constexpr (std::is_same_v<V, Variant>) {
    p.Kind = TTypeKind::Variant;
    p.Access.GetVar = [](TObject* o) -> Variant { return GT::Get(o); };
    if constexpr (GT::IsField) p.Access.PeekVar = [](TObject* o) -> const Variant* { return &GT::Ref(o); };
    if constexpr (explicitSetter) {
      p.HasSetter = true;
      p.Access.SetVar = [](TObject* o, Variant&& v) { prop_detail::Setter<S, Variant>::Set(o, std::move(v)); };
    } else if constexpr (fieldSetter) {
      p.HasSetter = true;
      p.Access.SetVar = [](TObject* o, Variant&& v) { GT::Ref(o) = std::move(v); };
      p.Access.RefVar = [](TObject* o) -> Variant* { return &GT::Ref(o); };
      p.Access.RefVarSet = p.Access.SetVar;
    }
  } else if constexpr (prop_detail::IsVector<V>::value) {
    using E = typename prop_detail::IsVector<V>::Element;
    p.Kind = TTypeKind::DynArray;
    p.Access.GetVar = [](TObject* o) -> Variant { return prop_detail::VectorToVariant<E>(GT::Get(o)); };
    if constexpr (explicitSetter) {
      p.HasSetter = true;
      p.Access.SetVar = [](TObject* o, Variant&& v) { prop_detail::Setter<S, V>::Set(o, prop_detail::VariantToVector<E>(v)); };
    } else if constexpr (fieldSetter) {
      p.HasSetter = true;
      p.Access.SetVar = [](TObject* o, Variant&& v) { GT::Ref(o) = prop_detail::VariantToVector<E>(v); };
    }
  } else if constexpr (std::is_pointer_v<V> && prop_detail::IsTObject<std::remove_pointer_t<V>>) {
    p.Kind = TTypeKind::Class;
    p.Access.GetObj = [](TObject* o) -> TObject* { return GT::Get(o); };
    if constexpr (explicitSetter) {
      p.HasSetter = true;
      p.Access.SetObj = [](TObject* o, TObject* v) {
        prop_detail::Setter<S, V>::Set(o, dynamic_cast<V>(v));
      };
    }
  } else if constexpr (prop_detail::IsRefPtr<V>::value &&
                       prop_detail::IsTObject<typename prop_detail::IsRefPtr<V>::Element>) {
    p.Kind = TTypeKind::Class;
    p.Access.GetObj = [](TObject* o) -> TObject* { return GT::Get(o).get(); };
    if constexpr (explicitSetter) p.HasSetter = true;
  } else if constexpr (prop_detail::IsRefPtr<V>::value) {
    using I = typename prop_detail::IsRefPtr<V>::Element;
    p.Kind = TTypeKind::Interface;
    p.Access.GetIntf = [](TObject* o) -> RefPtr<IInterface> {
      return RefPtr<IInterface>(static_cast<IInterface*>(GT::Get(o).get()));
    };
    if constexpr (explicitSetter) {
      p.HasSetter = true;
      p.Access.SetIntf = [](TObject* o, const RefPtr<IInterface>& v) {
        prop_detail::Setter<S, V>::Set(o, RefPtr<I>(dynamic_cast<I*>(v.get())));
      };
    }
  } else if constexpr (prop_detail::IsTObject<V> && GT::IsField) {
    // An object held by value: the property hands out its address.
    p.Kind = TTypeKind::Class;
    p.Access.GetObj = [](TObject* o) -> TObject* { return &GT::Ref(o); };
  } else {
    static_assert(sizeof(V) == 0, "unsupported published property type");
  }
  return p;
}

}  // namespace velmoran
