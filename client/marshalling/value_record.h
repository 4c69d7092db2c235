// TArg<T>: the value record through which one native value crosses into the script engine
// or one script value comes back. Its engine part (the boundary's 24-byte TArg) is what the
// v8 library reads and writes; the host part holds the native value _v, the type code the
// record was prepared for, and an inline buffer the slot points at for scalars, dates,
// character pointers and handle cells.
//
// Outgoing: Set stores the value and points the engine part at it; a library call reads it.
// Incoming: Init prepares the record for a code, a library call writes into it, Get turns
// what was written into _v. The record frees what the library attached when it goes.
//
// The callback side composes these steps: FunctionArgument and PropertyValue read an argument
// or an assigned value into a record prepared owned (Init, library call, Get), FunctionReturn,
// PropertyReturn and FunctionPromiseResolve answer a callback or settle a promise with a value
// (Set, library call), and Value reads a script value handed to a success callback.
// FunctionThis and PropertyThis read the receiver (`this`) of a native function callback and
// of an accessor or interceptor callback as T, through a record of their own prepared for T's
// code and not owned. A callback without a receiver gives the empty value of T. A script
// value of another kind raises the general Exception with the engine's conversion text,
// except in Value, which throws the text into the running script and reports it
// (CheckReportException) and leaves the empty value.
//
// Objects always come back as counted references (RefPtr), whether or not the record was
// prepared as owned. Object checks (a class-typed value must be a Tv8Object) are always
// made, with dynamic_cast. A wrapped script object's host pointer is the native object's
// TObject base.
//
// The records of the common value types (bool, 32- and 64-bit integers, double, UTF-8 text,
// Variant and its arrays, and the counted object and handle types) are instantiated once in
// this library; other types are made where they are used.
//
// Threads: a record serves one value on the thread of its context.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "client/binding/engine/call_context.h"
#include "client/binding/handles/script_handles.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/engine/v8_context.h"
#include "common/base/date_time.h"
#include "common/base/variant.h"
#include "engine_bridge/v8_api.h"
#include "platform/exception.h"
#include "platform/utf_codec.h"

namespace velmoran {

template <class T>
struct TArg;

// Element types whose arrays cross as raw bytes (typed arrays and array buffers).
template <class E>
inline constexpr bool kRawElements = std::is_arithmetic_v<E> && !std::is_same_v<E, bool>;

// The pieces of the record that do not depend on T.
namespace value_record {

// Script time value (milliseconds since 1970) of a date-time; 0 and -700000 give 0, a
// date-time that is no number raises EConvertError.
int64_t DateToTimeValue(TDateTime value);
// The date-time of a script time value; 0 gives the date-time 0.
TDateTime TimeValueToDate(int64_t ms) noexcept;
// Writes a number into the inline buffer in the width and sign of a scalar code (1..12).
void StoreScalar(void* buffer, int32_t code, double value);
void StoreScalarInt(void* buffer, int32_t code, int64_t value);
void StoreScalarUInt(void* buffer, int32_t code, uint64_t value);
// Reads the number a scalar code (1..12) left in the buffer (a date as its date-time).
double LoadScalar(const void* buffer, int32_t code) noexcept;
int64_t LoadScalarInt(const void* buffer, int32_t code) noexcept;
uint64_t LoadScalarUInt(const void* buffer, int32_t code) noexcept;
bool IsScalarCode(int32_t code) noexcept;  // 1..12
bool IsHandleCode(int32_t code) noexcept;  // 302, 303, 305..308, 600
// The element codes an array of texts, objects, handles or Variants may have.
bool IsListElementCode(int32_t code) noexcept;
[[noreturn]] void RaiseUnsupportedElement();
// The native object behind a wrapped script object's host pointer; raises "Only Tv8Object
// objects are supported" (or the Variant form of the text) for another kind of object.
Tv8Object* HostObject(void* host, const char* message);
// The native object as script object: one without a script instance gets one from the class
// template that shows it (value_template, in and out, is the fallback and becomes the one
// used); without a context or a class template it raises (its class is not published).
void RequireInstance(Tv8Context* context, Tv8Object* obj, void*& value_template);

// The code-501 branch (Variant values).
void VariantInit(Tv8Context* context, TArg<Variant>& arg);
void VariantSet(Tv8Context* context, TArg<Variant>& arg, const Variant& value);
void VariantGet(Tv8Context* context, TArg<Variant>& arg);
void VariantFinalize(TArg<Variant>& arg) noexcept;

// A new script array (its cell also kept in the engine part for freeing) for `count`
// elements; the elements are stored by the caller with StoreElement.
void* NewArray(Tv8Context* context, v8bridge::TArg& engine, int32_t count);
void StoreElement(Tv8Context* context, void* array, uint32_t index, v8bridge::TArg& element);
// Reads element i of an array cell into an element record; a failure text raises.
void LoadElement(Tv8Context* context, void* array, uint32_t index, v8bridge::TArg& element);

}  // namespace value_record

template <class T>
struct TArg {
  v8bridge::TArg _engine{};  // read and written by the library
  T _v{};
  int32_t _type = 0;
  int32_t _flags = 0;  // bit 0: prepared as owned
  union {
    double _double;
    int64_t _int64;
    void* _pointer;
    uint8_t _rawData[8];
  };
  // Outgoing texts as the library reads them, kept for as long as the record.
  std::u16string _text16;
  std::string _text8;
  // The bytes of an outgoing numeric Variant array, which the slot points at.
  std::string _bytes;

  TArg() noexcept : _int64(0) {}
  ~TArg() { Finalize(); }
  // Records are never copied: a copy would free what the library attached twice. The copy
  // of a record the caller may change goes to the template below, which names the reason (a
  // member template: the one-time instantiation of the common records leaves it alone).
  TArg(const TArg&) = delete;
  TArg& operator=(const TArg&) = delete;
  template <class U>
    requires std::is_same_v<U, TArg>
  TArg(U& other) {
    static_assert(!std::is_same_v<U, TArg>, "Coppying TArg<T> is not allowed!");
  }
  template <class U>
    requires std::is_same_v<U, TArg>
  TArg& operator=(U& other) {
    static_assert(!std::is_same_v<U, TArg>, "Coppying TArg<T> is not allowed!");
    return *this;
  }

  v8bridge::TArg* Engine() noexcept { return &_engine; }

  // Prepares the record to receive a value of the code.
  void Init(Tv8Context* context, int32_t code, bool take_ownership);
  // Converts what the library wrote into _v.
  void Get(Tv8Context* context);
  // Stores the value for the library to read under the code. `value_template` carries the
  // class template used for wrapping a native object without a script instance from one
  // value to the next.
  void Set(Tv8Context* context, int32_t code, void*& value_template, const T& value);

  // The receiver of the running native function callback, or property callback, as T.
  static T FunctionThis(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info);
  static T PropertyThis(Tv8Context* context, v8bridge::V8PropertyCallbackInfo info);

  // Argument argIdx of the running native function callback into the _v of arg, prepared
  // owned for argType; a conversion text raises. An index beyond the call's arguments gives
  // the empty value.
  static void FunctionArgument(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, int32_t argIdx, TArg& arg,
                               int32_t argType);
  // The value assigned in a property setter callback into the _v of arg, prepared owned for
  // argType; a conversion text raises.
  static void PropertyValue(Tv8Context* context, v8bridge::V8PropertyCallbackInfo info, v8bridge::V8Value value,
                            TArg& arg, int32_t argType);
  // A script value handed to native code (a success callback's result) into the _v of arg.
  // A conversion text is thrown into the running script and reported, and arg keeps the
  // empty value.
  static void Value(Tv8Context* context, v8bridge::V8Value value, int32_t argType, TArg& arg, bool takeOwnership);
  // The value, stored in arg under valueType (valueTypeTemplate as for Set), as the return
  // value of the running native function callback, of a property getter callback, or as
  // the value that settles a promise (freeResolver: the library frees the resolver).
  static void FunctionReturn(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, int32_t valueType,
                             void*& valueTypeTemplate, TArg& arg, const T& value);
  static void PropertyReturn(Tv8Context* context, v8bridge::V8PropertyCallbackInfo info, int32_t valueType,
                             void*& valueTypeTemplate, TArg& arg, const T& value);
  static void FunctionPromiseResolve(Tv8Context* context, v8bridge::V8PromiseResolver promise, int32_t valueType,
                                     void*& valueTypeTemplate, TArg& arg, const T& value, bool freeResolver);
  // A conversion text (nil: none) becomes a script Error thrown into the running script and
  // reported through the context's error callback; the text is freed. Nothing is raised.
  static void CheckReportException(Tv8Context* context, char16_t* text);

  void Finalize() noexcept {
    if constexpr (std::is_same_v<T, Variant>) {
      value_record::VariantFinalize(*this);
    } else if (_engine._v8Data) {
      v8bridge::v8_value_clear(&_engine);
    }
    _engine._v8VPtr = nullptr;
    _engine._v8Data = nullptr;
  }

private:
  void Reset(int32_t code, int32_t flags) noexcept {
    Finalize();
    _type = code;
    _flags = flags;
    _int64 = 0;
    _engine._v8VType = code;
    _engine._v8VPtr = nullptr;
    _engine._v8VSize = -1;
    _engine._v8Data = nullptr;
  }
  void SlotInline() noexcept { _engine._v8VPtr = &_int64; }
  // What both receiver reads share: `read` is the library call that writes the receiver into
  // the record and answers a conversion text or nil.
  template <class Read>
  static T Receiver(Tv8Context* context, Read read);
};

template <class T>
template <class Read>
T TArg<T>::Receiver(Tv8Context* context, Read read) {
  TArg receiver;
  receiver.Init(context, V8TypeOf<T>(), false);
  TCallContext::RaiseText(read(receiver.Engine()));
  receiver.Get(context);
  return receiver._v;
}

template <class T>
T TArg<T>::FunctionThis(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info) {
  return Receiver(context, [&](v8bridge::TArg* engine) {
    return v8bridge::v8_function_this_get(context->Isolate(), context->Handle(), info, engine);
  });
}

template <class T>
T TArg<T>::PropertyThis(Tv8Context* context, v8bridge::V8PropertyCallbackInfo info) {
  return Receiver(context, [&](v8bridge::TArg* engine) {
    return v8bridge::v8_property_this_get(context->Isolate(), context->Handle(), info, engine);
  });
}

template <class T>
void TArg<T>::FunctionArgument(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, int32_t argIdx, TArg& arg,
                               int32_t argType) {
  arg.Init(context, argType, true);
  TCallContext::RaiseText(
      v8bridge::v8_function_argument_get(context->Isolate(), context->Handle(), info, argIdx, arg.Engine()));
  arg.Get(context);
}

template <class T>
void TArg<T>::PropertyValue(Tv8Context* context, v8bridge::V8PropertyCallbackInfo info, v8bridge::V8Value value,
                            TArg& arg, int32_t argType) {
  arg.Init(context, argType, true);
  TCallContext::RaiseText(
      v8bridge::v8_property_value_get(context->Isolate(), context->Handle(), info, value, arg.Engine()));
  arg.Get(context);
}

template <class T>
void TArg<T>::Value(Tv8Context* context, v8bridge::V8Value value, int32_t argType, TArg& arg, bool takeOwnership) {
  arg.Init(context, argType, takeOwnership);
  CheckReportException(context,
                       v8bridge::v8_value_get(context->Isolate(), context->Handle(), nullptr, value, arg.Engine()));
  arg.Get(context);
}

template <class T>
void TArg<T>::FunctionReturn(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, int32_t valueType,
                             void*& valueTypeTemplate, TArg& arg, const T& value) {
  arg.Set(context, valueType, valueTypeTemplate, value);
  v8bridge::v8_function_result_set(context->Isolate(), context->Handle(), info, arg.Engine());
}

template <class T>
void TArg<T>::PropertyReturn(Tv8Context* context, v8bridge::V8PropertyCallbackInfo info, int32_t valueType,
                             void*& valueTypeTemplate, TArg& arg, const T& value) {
  arg.Set(context, valueType, valueTypeTemplate, value);
  v8bridge::v8_property_value_set(context->Isolate(), context->Handle(), info, arg.Engine());
}

template <class T>
void TArg<T>::FunctionPromiseResolve(Tv8Context* context, v8bridge::V8PromiseResolver promise, int32_t valueType,
                                     void*& valueTypeTemplate, TArg& arg, const T& value, bool freeResolver) {
  arg.Set(context, valueType, valueTypeTemplate, value);
  v8bridge::v8_promise_resolve(context->Isolate(), context->Handle(), promise, arg.Engine(), freeResolver ? 1 : 0);
}

template <class T>
void TArg<T>::CheckReportException(Tv8Context* context, char16_t* text) {
  if (!text) return;
  // Copied and freed first, so that the text is freed whatever the report does.
  const std::string message = ScriptText(text);
  v8bridge::v8_error_clear(text);
  context->ThrowException(v8etError, message, true);
}

template <class T>
void TArg<T>::Init(Tv8Context* context, int32_t code, bool take_ownership) {
  using namespace value_record;
  Reset(code, take_ownership ? 1 : 0);
  _v = T{};
  if constexpr (std::is_same_v<T, Variant>) {
    VariantInit(context, *this);
  } else if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::Element;
    const int32_t element = code - v8bridge::kV8TypedArray;
    if (code == v8bridge::kV8ArrayBuffer || code == v8bridge::kV8ArrayBufferView ||
        (element >= 0 && element <= v8bridge::kV8Date)) {
      if constexpr (kRawElements<E>) {
        if (TTypeHelper::GetTypeSize(code >= v8bridge::kV8TypedArray ? element : v8bridge::kV8Uint8) !=
            static_cast<int32_t>(sizeof(E)))
          RaiseUnsupportedElement();
        SlotInline();
      } else {
        RaiseUnsupportedElement();
      }
    } else if (element > v8bridge::kV8Date && IsListElementCode(element)) {
      _engine._v8VSize = 0;  // a script array does not come back into a native list
    } else {
      RaiseUnsupportedElement();
    }
  } else {
    (void)context;
    SlotInline();
  }
}

template <class T>
void TArg<T>::Get(Tv8Context* context) {
  using namespace value_record;
  const int32_t code = _type;
  if constexpr (std::is_same_v<T, Variant>) {
    VariantGet(context, *this);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (IsScalarCode(code)) _v = LoadScalarInt(&_int64, code) != 0;
  } else if constexpr (std::is_enum_v<T>) {
    // Narrowed from the code's width to the enumeration's ordinal.
    if (IsScalarCode(code)) _v = static_cast<T>(LoadScalarInt(&_int64, code));
  } else if constexpr (std::is_floating_point_v<T>) {
    if (IsScalarCode(code)) _v = static_cast<T>(LoadScalar(&_int64, code));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    if (IsScalarCode(code)) _v = static_cast<T>(LoadScalarInt(&_int64, code));
  } else if constexpr (std::is_integral_v<T>) {
    if (IsScalarCode(code)) _v = static_cast<T>(LoadScalarUInt(&_int64, code));
  } else if constexpr (std::is_same_v<T, std::u16string> || std::is_same_v<T, std::string>) {
    const size_t length = _engine._v8VSize > 0 ? static_cast<size_t>(_engine._v8VSize) : 0;
    if (!_pointer) return;
    const bool wide = code == v8bridge::kV8String || code == v8bridge::kV8String2;
    if constexpr (std::is_same_v<T, std::u16string>) {
      _v = wide ? std::u16string(static_cast<const char16_t*>(_pointer), length)
                : Utf8ToUtf16(std::string_view(static_cast<const char*>(_pointer), length));
    } else {
      _v = wide ? Utf16ToUtf8(std::u16string_view(static_cast<const char16_t*>(_pointer), length))
                : std::string(static_cast<const char*>(_pointer), length);
    }
  } else if constexpr (std::is_same_v<T, const char16_t*> || std::is_same_v<T, const char*>) {
    _v = static_cast<T>(_pointer);  // valid until the record goes
  } else if constexpr (IsRefPtr<T>::value) {
    using X = typename IsRefPtr<T>::Target;
    if (IsHandleCode(code)) {
      void* cell = _pointer;
      if (!cell) return;
      _engine._v8Data = nullptr;  // the handle object owns the cell from here
      RefPtr<Tv8JsObject> handle = NewHandleObject(context, cell, code);
      _v = T(dynamic_cast<X*>(handle.get()));
    } else if (code == v8bridge::kV8Object || code == v8bridge::kV8Object2) {
      Tv8Object* obj = HostObject(_pointer, "Only Tv8Object objects are supported");
      _v = T(dynamic_cast<X*>(obj));
    }
  } else if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::Element;
    if constexpr (kRawElements<E>) {
      const size_t count = _engine._v8VSize > 0 ? static_cast<size_t>(_engine._v8VSize) : 0;
      if (!_pointer || count == 0) return;
      const size_t width = code >= v8bridge::kV8TypedArray ? sizeof(E) : 1;
      _v.resize(count * width / sizeof(E));
      std::memcpy(_v.data(), _pointer, _v.size() * sizeof(E));
    }
  }
}

template <class T>
void TArg<T>::Set(Tv8Context* context, int32_t code, void*& value_template, const T& value) {
  using namespace value_record;
  Reset(code, 0);
  _engine._v8VType = v8bridge::kV8Undefined;  // what sets nothing crosses as undefined
  _v = value;
  if constexpr (std::is_same_v<T, Variant>) {
    (void)value_template;
    VariantSet(context, *this, _v);
  } else if constexpr (std::is_arithmetic_v<T>) {
    if (code == v8bridge::kV8Date) {
      _int64 = DateToTimeValue(static_cast<TDateTime>(value));
    } else if (std::is_floating_point_v<T>) {
      StoreScalar(&_int64, code, static_cast<double>(value));
    } else if (std::is_signed_v<T>) {
      StoreScalarInt(&_int64, code, static_cast<int64_t>(value));
    } else {
      StoreScalarUInt(&_int64, code, static_cast<uint64_t>(value));
    }
    if (IsScalarCode(code)) {
      _engine._v8VType = code;
      SlotInline();
    }
  } else if constexpr (std::is_enum_v<T>) {
    // The ordinal, zero-extended to the width of the code.
    if (IsScalarCode(code) && code != v8bridge::kV8Date) {
      StoreScalarUInt(&_int64, code,
                      static_cast<uint64_t>(static_cast<std::make_unsigned_t<std::underlying_type_t<T>>>(value)));
      _engine._v8VType = code;
      SlotInline();
    }
  } else if constexpr (std::is_same_v<T, std::u16string> || std::is_same_v<T, std::string>) {
    if (code == v8bridge::kV8String || code == v8bridge::kV8String2) {
      if constexpr (std::is_same_v<T, std::u16string>) _text16 = value; else _text16 = Utf8ToUtf16(value);
      _pointer = _text16.data();
    } else if (code == v8bridge::kV8Utf8String || code == v8bridge::kV8Utf8String2) {
      if constexpr (std::is_same_v<T, std::string>) _text8 = value; else _text8 = Utf16ToUtf8(value);
      _pointer = _text8.data();
    } else {
      return;
    }
    _engine._v8VType = code;
    SlotInline();
  } else if constexpr (std::is_same_v<T, const char16_t*> || std::is_same_v<T, const char*>) {
    static const std::remove_pointer_t<T> empty{};
    _pointer = const_cast<void*>(static_cast<const void*>(value ? value : &empty));
    _engine._v8VType = code;
    SlotInline();
  } else if constexpr (IsRefPtr<T>::value) {
    Tv8Object* obj = nullptr;
    if constexpr (std::is_base_of_v<TObject, typename IsRefPtr<T>::Target>) {
      TObject* any = static_cast<TObject*>(_v.get());
      TTypeHelper::InheritsAssert(any);
      obj = dynamic_cast<Tv8Object*>(any);
    } else if (auto* base = dynamic_cast<IBaseInterface*>(_v.get())) {
      obj = HostObject(base->_obj(), "Only Tv8Object objects are supported");
    }
    if (!obj) return;
    if (IsHandleCode(code)) {
      if (code == v8bridge::kV8Array && !dynamic_cast<TV8Array*>(obj)) throw EAssertionFailed("TV8Array object is expeted");
      if (!obj->js_instance()) return;
    } else if (code == v8bridge::kV8Object || code == v8bridge::kV8Object2) {
      RequireInstance(context, obj, value_template);
    } else {
      return;
    }
    _engine._v8VType = code;
    _engine._v8VPtr = obj->js_instance_ptr();
  } else if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::Element;
    const int32_t element = code - v8bridge::kV8TypedArray;
    if constexpr (kRawElements<E>) {
      if (code == v8bridge::kV8ArrayBuffer || code == v8bridge::kV8ArrayBufferView) {
        _engine._v8VSize = static_cast<int32_t>(_v.size() * sizeof(E));
      } else if (element >= 0 && element <= v8bridge::kV8Date &&
                 TTypeHelper::GetTypeSize(element) == static_cast<int32_t>(sizeof(E))) {
        _engine._v8VSize = static_cast<int32_t>(_v.size());
      } else {
        RaiseUnsupportedElement();
      }
      _pointer = _v.data();
      _engine._v8VType = code;
      SlotInline();
    } else {
      if (!IsListElementCode(element) || element <= v8bridge::kV8Date) RaiseUnsupportedElement();
      void* array = NewArray(context, _engine, static_cast<int32_t>(_v.size()));
      void* element_template = nullptr;
      for (size_t i = 0; i < _v.size(); ++i) {
        TArg<E> item;
        item.Set(context, element, element_template, _v[i]);
        StoreElement(context, array, static_cast<uint32_t>(i), item._engine);
      }
    }
  }
}

// The records of the common value types are made once, in value_record_instances.cpp.
extern template struct TArg<bool>;
extern template struct TArg<int32_t>;
extern template struct TArg<int64_t>;
extern template struct TArg<double>;
extern template struct TArg<std::string>;
extern template struct TArg<Variant>;
extern template struct TArg<std::vector<Variant>>;
extern template struct TArg<RefPtr<Void>>;
extern template struct TArg<RefPtr<Tv8Object>>;
extern template struct TArg<RefPtr<Tv8JsObject>>;
extern template struct TArg<RefPtr<Tv8Callable>>;
extern template struct TArg<RefPtr<Tv8Function>>;
extern template struct TArg<RefPtr<Tv8Promise>>;
extern template struct TArg<RefPtr<TV8Array>>;

}  // namespace velmoran
