// Element access of the script class over the native class T, with value type V:
// TClassNamedPropertyTemplate<T, V> routes the string keys of an instance to native code
// (read, assignment, enumeration; the engine consults it only for names that the object and
// its prototypes lack, and never for symbols), TClassIndexedPropertyTemplate<T, V> routes
// its element indexes (read, assignment, delete, enumeration of 0..length-1) and serves the
// instance's "length". Each registers itself on the engine class template at once.
//
// Indexed access needs a length function; without a deleter a delete leaves the element in
// place. A length function that fails raises its error into the script and counts 0.
//
// Threads: the script's thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_templates.h"
#include "client/marshalling/property_call.h"
#include "platform/exception.h"
#include "platform/utf_codec.h"

namespace velmoran {

// The object is both the owner of the handlers and the data pointer the engine hands back to the
// static callbacks, so it has to stay alive at the same address for as long as the engine can call
// them.
template <class T, class V>
class TClassNamedPropertyTemplate : public TClassPropertyTemplate {
public:
  using TNamedPropertyGetCallback = TNamedPropertyGetHandler<T, V>;
  using TNamedPropertySetCallback = TNamedPropertySetHandler<T, V>;
  using TNamedPropertyEnumCallback = TNamedPropertyEnumHandler<T>;

  // The base gets an empty name because this access stands for no single property: the key arrives
  // with each call instead.
  TClassNamedPropertyTemplate(TClassTemplate* owner, const std::string& desc, TNamedPropertyGetCallback getter,
                              TNamedPropertySetCallback setter, TNamedPropertyEnumCallback enumerator)
      : TClassPropertyTemplate(owner, std::string(), desc),
        _get_callback(std::move(getter)),
        _set_callback(std::move(setter)),
        _enum_callback(std::move(enumerator)) {
    using namespace v8bridge;
    VELMORAN_V8_RECORD_SET(&_prop_data, _reserved, static_cast<V8PPersistentExternal>(nullptr));
    // A hook is set only where a handler was given. The callbacks rely on this: they call their
    // handler without testing it first.
    VELMORAN_V8_RECORD_SET(&_prop_data, _get, _get_callback ? reinterpret_cast<void*>(&NamedPropertyGetCallback) : nullptr);
    VELMORAN_V8_RECORD_SET(&_prop_data, _set, _set_callback ? reinterpret_cast<void*>(&NamedPropertySetCallback) : nullptr);
    VELMORAN_V8_RECORD_SET(&_prop_data, _enum,
                           _enum_callback ? reinterpret_cast<void*>(&NamedPropertyEnumCallback) : nullptr);
    property_call::FillValueType<V>(_prop_data, owner->Engine());
    // The pointer is stored as this exact class and cast back to the same class in the callbacks.
    // Storing a pointer to a base or to another type here would break that round trip.
    VELMORAN_V8_RECORD_SET(&_prop_data, _data, static_cast<void*>(this));
    // Registration comes last because the engine receives the record by address, and by now its
    // hooks, value type and data pointer are all filled in.
    v8_class_template_named_property(owner->Isolate(), owner->V8Template(), &_prop_data);
  }

  // A symbol key (no name) is left to the engine.
  static void NamedPropertyGetCallback(v8bridge::ExternalObject obj, const char16_t* name,
                                       v8bridge::V8PropertyCallbackInfo info, void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassNamedPropertyTemplate*>(data);
    // Returning here gives no answer and raises no error, since without a context there is nothing
    // to raise one in.
    if (!context || !self || !name) return;
    // Finding the target, running the handler and converting its result all happen inside Guard,
    // so a failure in any of these steps takes the same route.
    property_call::Guard(context, [&] {
      T* target = property_call::Target<T>(obj, *self);
      // The handler runs before Answer is entered, because its result is an argument of that call.
      // If it throws, no answer is given for the key.
      property_call::Answer<V>(context, info, &self->_prop_data,
                               self->_get_callback(context, target, Utf16ToUtf8(std::u16string_view(name))));
    });
  }

  static void NamedPropertySetCallback(v8bridge::ExternalObject obj, const char16_t* name,
                                       v8bridge::V8PropertyCallbackInfo info, v8bridge::V8Value value,
                                       void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassNamedPropertyTemplate*>(data);
    if (!context || !self || !name) return;
    property_call::Guard(context, [&] {
      T* target = property_call::Target<T>(obj, *self);
      // The key is converted once, before the assignment, and the lambda below holds it by
      // reference, so that lambda is usable only during this call.
      const std::string key = Utf16ToUtf8(std::u16string_view(name));
      // The handler takes a native value, not the script's one: Assign gets the script value
      // together with the record and passes the converted value to the lambda.
      property_call::Assign<V>(context, info, value, &self->_prop_data,
                               [&](const V& v) { self->_set_callback(context, target, key, v); });
    });
  }

  static void NamedPropertyEnumCallback(v8bridge::ExternalObject obj, v8bridge::V8PropertyCallbackInfo info,
                                        void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassNamedPropertyTemplate*>(data);
    if (!context || !self) return;
    property_call::Guard(context, [&] {
      T* target = property_call::Target<T>(obj, *self);
      // The names are not values of the property's type, so the property record is not passed
      // along as it is for reading and assignment.
      property_call::AnswerNames(context, info, self->_enum_callback(context, target));
    });
  }

private:
  TNamedPropertyGetCallback _get_callback;
  TNamedPropertySetCallback _set_callback;
  TNamedPropertyEnumCallback _enum_callback;
  // It is a member rather than a local of the constructor because the callbacks use it again on
  // each read and assignment. The braces clear it before the constructor body fills it.
  v8bridge::TClassTemplateNamedPropertyData _prop_data{};
};

// It works like the named access, with the handlers and the record in one object that the engine
// hands back to the callbacks. The difference lies in the hooks: reading and assignment are
// optional, while delete and length are set in every instance.
template <class T, class V>
class TClassIndexedPropertyTemplate : public TClassPropertyTemplate {
public:
  using TIndexedPropertyGetCallback = TIndexedPropertyGetHandler<T, V>;
  using TIndexedPropertySetCallback = TIndexedPropertySetHandler<T, V>;
  using TIndexedPropertyLengthCallback = TIndexedPropertyLengthHandler<T>;
  using TIndexedPropertyDeleteCallback = TIndexedPropertyDeleteHandler<T>;

  TClassIndexedPropertyTemplate(TClassTemplate* owner, const std::string& desc, TIndexedPropertyGetCallback getter,
                                TIndexedPropertySetCallback setter, TIndexedPropertyLengthCallback length,
                                TIndexedPropertyDeleteCallback deleter)
      : TClassPropertyTemplate(owner, std::string(), desc),
        _get_callback(std::move(getter)),
        _set_callback(std::move(setter)),
        _length_callback(std::move(length)),
        _delete_callback(std::move(deleter)) {
    using namespace v8bridge;
    // The test reads the member, as the parameter has already been moved from. It stands before
    // the registration, so when it throws the engine has not been given a record pointing at an
    // object that was never completed.
    if (!_length_callback)
      throw EAssertionFailed("The indexed access of the script class " + owner->Name() + " needs a length function");
    VELMORAN_V8_RECORD_SET(&_prop_data, _reserved, static_cast<V8PPersistentExternal>(nullptr));
    VELMORAN_V8_RECORD_SET(&_prop_data, _get,
                           _get_callback ? reinterpret_cast<void*>(&IndexedPropertyGetCallback) : nullptr);
    VELMORAN_V8_RECORD_SET(&_prop_data, _set,
                           _set_callback ? reinterpret_cast<void*>(&IndexedPropertySetCallback) : nullptr);
    // This hook is set even without a deleter, so a delete always arrives at the callback, which
    // then decides whether there is anything to call.
    VELMORAN_V8_RECORD_SET(&_prop_data, _delete, reinterpret_cast<void*>(&IndexedPropertyDeleteCallback));
    // No null test is needed here, as the check above has already refused an empty length
    // function.
    VELMORAN_V8_RECORD_SET(&_prop_data, _length, reinterpret_cast<void*>(&IndexedPropertyLengthCallback));
    property_call::FillValueType<V>(_prop_data, owner->Engine());
    VELMORAN_V8_RECORD_SET(&_prop_data, _data, static_cast<void*>(this));
    // As with the named access, the record has to be complete before its address is handed over.
    v8_class_template_indexed_property(owner->Isolate(), owner->V8Template(), &_prop_data);
  }

  static void IndexedPropertyGetCallback(v8bridge::ExternalObject obj, int32_t idx,
                                         v8bridge::V8PropertyCallbackInfo info, void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassIndexedPropertyTemplate*>(data);
    if (!context || !self) return;
    property_call::Guard(context, [&] {
      T* target = property_call::Target<T>(obj, *self);
      // The index goes to the handler as it came, with no comparison to the length. With a length
      // of 3, an index of 5 that arrives here still reaches the getter as 5, so the range rule is
      // the handler's to keep.
      property_call::Answer<V>(context, info, &self->_prop_data, self->_get_callback(context, target, idx));
    });
  }

  static void IndexedPropertySetCallback(v8bridge::ExternalObject obj, int32_t idx,
                                         v8bridge::V8PropertyCallbackInfo info, v8bridge::V8Value value,
                                         void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassIndexedPropertyTemplate*>(data);
    if (!context || !self) return;
    property_call::Guard(context, [&] {
      T* target = property_call::Target<T>(obj, *self);
      // The setter runs from within Assign, once there is a native value to give it. The index is
      // again passed on unchecked, so a handler may see one at or beyond the current length.
      property_call::Assign<V>(context, info, value, &self->_prop_data,
                               [&](const V& v) { self->_set_callback(context, target, idx, v); });
    });
  }

  // Without a deleter nothing happens: the element stays.
  static void IndexedPropertyDeleteCallback(v8bridge::ExternalObject obj, int32_t idx, v8bridge::V8PropertyCallbackInfo,
                                            void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassIndexedPropertyTemplate*>(data);
    // The missing deleter is tested here rather than at registration, unlike the getter and
    // setter, because the hook is always set.
    if (!context || !self || !self->_delete_callback) return;
    property_call::Guard(context, [&] {
      T* target = property_call::Target<T>(obj, *self);
      self->_delete_callback(context, target, idx);
    });
  }

  static int32_t IndexedPropertyLengthCallback(v8bridge::ExternalObject obj, v8bridge::V8PropertyCallbackInfo,
                                               void* context_data, void* data) {
    auto* context = static_cast<Tv8Context*>(context_data);
    auto* self = static_cast<TClassIndexedPropertyTemplate*>(data);
    // The variable lives outside the lambda so that it keeps 0 when finding the target or calling
    // the handler throws: the assignment happens only after the handler has returned. A handler
    // answering 4 gives 4, which makes the enumerated indexes 0 to 3.
    int32_t length = 0;
    if (!context || !self) return length;
    property_call::Guard(context, [&] {
      T* target = property_call::Target<T>(obj, *self);
      length = self->_length_callback(context, target);
    });
    // The length goes back as the function's own result, not through the callback info as a read
    // does, so a number must be returned even after a failure.
    return length;
  }

private:
  TIndexedPropertyGetCallback _get_callback;
  TIndexedPropertySetCallback _set_callback;
  TIndexedPropertyLengthCallback _length_callback;
  TIndexedPropertyDeleteCallback _delete_callback;
  // The callbacks for reading and assignment take the value type from this record, so it must last
  // as long as the object itself.
  v8bridge::TClassTemplateIndexedPropertyData _prop_data{};
};

}  // namespace velmoran
