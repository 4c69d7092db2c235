#include "engine_bridge/native_callbacks.h"

#include <atomic>
#include <limits>
#include <string>

#include "engine_bridge/context_record.h"
#include "engine_bridge/engine_state.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/heap_text.h"
#include "engine_bridge/object_wrapper.h"
#include "engine_bridge/script_error.h"
#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

namespace {

// Whether an External's pointer can be read where the engine keeps it, right after the
// object's header, without the engine's out-of-line accessor: 0 not known yet, 1 it can, 2 it
// cannot (another layout, or pointers kept in a table). Set by RecordData.
std::atomic<int> g_direct_externals{0};

void* ExternalPointer(v8::Local<v8::External> external) {
  using Internals = v8::internal::Internals;
  auto object = *reinterpret_cast<const v8::internal::Address*>(*external);
  return reinterpret_cast<void*>(Internals::ReadRawField<v8::internal::Address>(object, Internals::kJSObjectHeaderSize));
}

// The registration record a template keeps as its data. The dispatchers are installed only by
// the class-template exports, always with an External of the record as data (RecordData), so
// the data needs no type test (each one a read of the object's map on every callback).
template <class Record>
Record* RecordFrom(v8::Local<v8::Value> data) {
  v8::Local<v8::External> external = data.As<v8::External>();
  if (g_direct_externals.load(std::memory_order_relaxed) == 1) return static_cast<Record*>(ExternalPointer(external));
  return static_cast<Record*>(external->Value());
}

// The callback data of the context the callback runs in.
void* ContextData(v8::Isolate* isolate) {
  ContextRecord* record = CurrentRecord(isolate);
  return record ? record->callback_data : nullptr;
}

// The same for a function callback (see FunctionRecord).
void* FunctionContextData(v8::Isolate* isolate) {
  ContextRecord* record = FunctionRecord(isolate);
  return record ? record->callback_data : nullptr;
}

// The callback information handed to the host, as the boundary's opaque kinds.
template <class T>
V8FunctionCallbackInfo InfoPtr(const v8::FunctionCallbackInfo<T>& info) {
  return reinterpret_cast<V8FunctionCallbackInfo>(const_cast<v8::FunctionCallbackInfo<T>*>(&info));
}
template <class T>
V8PropertyCallbackInfo InfoPtr(const v8::PropertyCallbackInfo<T>& info) {
  return reinterpret_cast<V8PropertyCallbackInfo>(const_cast<v8::PropertyCallbackInfo<T>*>(&info));
}

template <class F>
F Callback(void* fn) {
  return reinterpret_cast<F>(fn);
}

// The host's side of one call on a holder's property: its callback for the access, the holder's
// host object, the callback data of the context and the registration's data.
template <class F>
struct THostCall {
  F fn = nullptr;
  ExternalObject obj = nullptr;
  void* context_data = nullptr;
  void* data = nullptr;
  explicit operator bool() const noexcept { return fn != nullptr; }
};

// The common start of the instance accessors and the interceptors: the call read from the
// registration record (pick reads the access's callback from it) and the holder; empty when
// the record has no callback for the access or the holder no host object (the host's
// callback would work on a null object).
template <class F, class Record, class Info, class Pick>
THostCall<F> HolderCall(const Info& info, Pick pick) {
  auto* rec = RecordFrom<Record>(info.Data());
  void* callback = rec ? pick(rec) : nullptr;
  ExternalObject obj = HostOf(info.Holder());
  if (!callback || !obj) return {};
  return {Callback<F>(callback), obj, ContextData(info.GetIsolate()), VELMORAN_V8_RECORD_GET(rec, _data)};
}

// The text of a property name; empty (null for the host) for a symbol.
bool NameText(v8::Isolate* isolate, v8::Local<v8::Name> name, std::u16string& out) {
  if (name.IsEmpty() || !name->IsString()) return false;
  v8::Local<v8::String> s = name.As<v8::String>();
  out.assign(static_cast<size_t>(s->Length()), u'\0');
  if (!out.empty())
    s->Write(isolate, reinterpret_cast<uint16_t*>(out.data()), 0, s->Length(), v8::String::NO_NULL_TERMINATION);
  return true;
}

bool ArgumentsFit(int32_t max, int length) {
  return max == -1 || max >= length;
}

// The instance for a class called without new: made through the constructor when one is set,
// else from the class template, with the host-creation bit set so that neither makes a wrapper.
v8::Local<v8::Object> InstanceWithoutNew(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                         TClassTemplateClassData* cd) {
  SetClassFlagAlongChain(cd, kWrapperCreatingByHost, true);
  v8::Local<v8::Object> instance;
  v8::Local<v8::Value> ctor = CellValue(isolate, VELMORAN_V8_RECORD_GET(cd, _constructor));
  if (!ctor.IsEmpty() && ctor->IsFunction()) {
    if (!ctor.As<v8::Function>()->NewInstance(context, 0, nullptr).ToLocal(&instance)) instance = {};
  } else {
    v8::Local<v8::Data> templ = CellData(isolate, VELMORAN_V8_RECORD_GET(cd, _template));
    if (!templ.IsEmpty() && templ->IsFunctionTemplate()) {
      if (!templ.As<v8::FunctionTemplate>()->InstanceTemplate()->NewInstance(context).ToLocal(&instance))
        instance = {};
      MarkInstance(instance);
    }
  }
  SetClassFlagAlongChain(cd, kWrapperCreatingByHost, false);
  return instance;
}

// Kept out of the method dispatcher, whose every call would otherwise make room for the text.
[[gnu::noinline, gnu::cold]] void ThrowIllegalInvocation(v8::Isolate* isolate, TClassTemplateFunctionData* rec) {
  ThrowScriptError(isolate, kScriptTypeError,
                   u"Illegal invocation: " + TextOf(VELMORAN_V8_RECORD_GET(rec, _name)) +
                       u" must be called on a native object");
}

}  // namespace

v8::Local<v8::External> RecordData(v8::Isolate* isolate, void* record) {
  v8::Local<v8::External> data = v8::External::New(isolate, record);
  // The direct read serves only while it finds every record the engine's accessor finds.
  int verdict = ExternalPointer(data) == data->Value() ? 1 : 2;
  int expected = 0;
  if (!g_direct_externals.compare_exchange_strong(expected, verdict, std::memory_order_relaxed) && verdict == 2)
    g_direct_externals.store(2, std::memory_order_relaxed);
  return data;
}

void ConstructorDispatch(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* cd = RecordFrom<TClassTemplateClassData>(info.Data());
  info.GetReturnValue().SetUndefined();
  if (!cd) return;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> instance;
  if (info.IsConstructCall()) {
    instance = info.This();
    MarkInstance(instance);
  } else {
    instance = InstanceWithoutNew(isolate, context, cd);
  }
  if (instance.IsEmpty()) return;  // an exception from the constructor stays pending

  auto on_new = Callback<ObjectNewCallback>(VELMORAN_V8_RECORD_GET(cd, _new));
  int32_t class_flags = VELMORAN_V8_RECORD_GET(cd, _flags);
  if (on_new && !(class_flags & kWrapperCreatingByHost)) {
    if (!ArgumentsFit(VELMORAN_V8_RECORD_GET(cd, _new_args_count), info.Length())) {
      ThrowScriptError(isolate, 0, u"Argument count does not match constructor definition");
      return;
    }
    std::u16string class_name;
    NameText(isolate, instance->GetConstructorName(), class_name);
    ObjectWrapper* wrapper = AttachWrapper(isolate, instance, nullptr, cd, class_flags);
    if (!wrapper) {
      ThrowScriptError(isolate, 0, u"The object cannot hold a native instance");
      return;
    }
    void* context_data = FunctionContextData(isolate);
    void* data = VELMORAN_V8_RECORD_GET(cd, _data);
    ExternalObject host = nullptr;
    if (!RunHost(isolate, [&] { host = on_new(reinterpret_cast<V8Persistent>(wrapper), InfoPtr(info), class_name.c_str(), context_data, data); }))
      return;
    wrapper->host = host;
    // A host that makes no object of its own but sets an object as the call's value hands
    // back the script object of a native object it already has: that object is the result,
    // and the new instance, with no host object behind it, is left to the collector.
    if (!host && info.GetReturnValue().Get()->IsObject()) return;
  }
  info.GetReturnValue().Set(instance);
}

void MethodDispatch(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* rec = RecordFrom<TClassTemplateFunctionData>(info.Data());
  if (!rec) return;
  if (!ArgumentsFit(VELMORAN_V8_RECORD_GET(rec, _args_count), info.Length())) {
    ThrowScriptError(isolate, 0, u"Argument count does not match class function definition");
    return;
  }
  // The method's signature has made the engine refuse any receiver that is not an instance
  // of the class (see v8_class_template_method), so the receiver's wrapper is one read.
  ObjectWrapper* wrapper = WrapperOfInstance(info.This());
  ExternalObject obj = wrapper ? wrapper->host : nullptr;
  // A receiver without a host object is refused: the host's method would work on a null
  // object.
  if (!obj) {
    ThrowIllegalInvocation(isolate, rec);
    return;
  }
  auto fn = Callback<ObjectFunctionCallback>(VELMORAN_V8_RECORD_GET(rec, _func));
  if (!fn) return;
  void* context_data = FunctionContextData(isolate);
  void* data = VELMORAN_V8_RECORD_GET(rec, _data);
  RunHost(isolate, [&] { fn(obj, InfoPtr(info), context_data, data); });
}

void FunctionDispatch(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* rec = RecordFrom<TFunctionData>(info.Data());
  if (!rec) return;
  if (!ArgumentsFit(VELMORAN_V8_RECORD_GET(rec, _args_count), info.Length())) {
    ThrowScriptError(isolate, 0, u"Argument count does not match function definition");
    return;
  }
  auto fn = Callback<FunctionCallback>(VELMORAN_V8_RECORD_GET(rec, _func));
  if (!fn) return;
  void* context_data = FunctionContextData(isolate);
  void* data = VELMORAN_V8_RECORD_GET(rec, _data);
  RunHost(isolate, [&] { fn(InfoPtr(info), context_data, data); });
}

void InstanceGetterDispatch(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
  info.GetReturnValue().SetUndefined();
  auto call = HolderCall<ObjectPropertyGetCallback, TClassTemplatePropertyData>(
      info, [](auto* rec) { return VELMORAN_V8_RECORD_GET(rec, _get); });
  if (!call) return;
  RunHost(info.GetIsolate(), [&] { call.fn(call.obj, InfoPtr(info), call.context_data, call.data); });
}

void InstanceSetterDispatch(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                            const v8::PropertyCallbackInfo<void>& info) {
  auto call = HolderCall<ObjectPropertySetCallback, TClassTemplatePropertyData>(
      info, [](auto* rec) { return VELMORAN_V8_RECORD_GET(rec, _set); });
  if (!call) return;
  RunHost(info.GetIsolate(),
          [&] { call.fn(call.obj, InfoPtr(info), ValueHandle(&value), call.context_data, call.data); });
}

void StaticGetterDispatch(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  info.GetReturnValue().SetUndefined();
  auto* rec = RecordFrom<TClassTemplateStaticPropertyData>(info.Data());
  auto fn = rec ? Callback<ObjectStaticPropertyGetCallback>(VELMORAN_V8_RECORD_GET(rec, _get)) : nullptr;
  if (!fn) return;
  void* context_data = ContextData(isolate);
  void* data = VELMORAN_V8_RECORD_GET(rec, _data);
  RunHost(isolate, [&] { fn(InfoPtr(info), context_data, data); });
}

void StaticSetterDispatch(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                          const v8::PropertyCallbackInfo<void>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* rec = RecordFrom<TClassTemplateStaticPropertyData>(info.Data());
  auto fn = rec ? Callback<ObjectStaticPropertySetCallback>(VELMORAN_V8_RECORD_GET(rec, _set)) : nullptr;
  if (!fn) return;
  void* context_data = ContextData(isolate);
  void* data = VELMORAN_V8_RECORD_GET(rec, _data);
  RunHost(isolate, [&] { fn(InfoPtr(info), ValueHandle(&value), context_data, data); });
}

// Interceptors leave alone objects without a host object: the engine then treats the name or
// index as not intercepted.

void NamedGetterDispatch(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto call = HolderCall<ObjectNamedPropertyGetCallback, TClassTemplateNamedPropertyData>(
      info, [](auto* rec) { return VELMORAN_V8_RECORD_GET(rec, _get); });
  if (!call) return;
  std::u16string text;
  bool has_text = NameText(isolate, name, text);
  if (!RunHost(isolate, [&] {
        call.fn(call.obj, has_text ? text.c_str() : nullptr, InfoPtr(info), call.context_data, call.data);
      }))
    info.GetReturnValue().SetUndefined();
}

void NamedSetterDispatch(v8::Local<v8::Name> name, v8::Local<v8::Value> value,
                         const v8::PropertyCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto call = HolderCall<ObjectNamedPropertySetCallback, TClassTemplateNamedPropertyData>(
      info, [](auto* rec) { return VELMORAN_V8_RECORD_GET(rec, _set); });
  if (!call) return;
  std::u16string text;
  bool has_text = NameText(isolate, name, text);
  RunHost(isolate, [&] {
    call.fn(call.obj, has_text ? text.c_str() : nullptr, InfoPtr(info), ValueHandle(&value), call.context_data,
            call.data);
  });
  info.GetReturnValue().Set(value);  // intercepted
}

void NamedEnumeratorDispatch(const v8::PropertyCallbackInfo<v8::Array>& info) {
  auto call = HolderCall<ObjectNamedPropertyEnumCallback, TClassTemplateNamedPropertyData>(
      info, [](auto* rec) { return VELMORAN_V8_RECORD_GET(rec, _enum); });
  if (!call) return;
  RunHost(info.GetIsolate(), [&] { call.fn(call.obj, InfoPtr(info), call.context_data, call.data); });
}

namespace {

// The host sees element indexes as 32-bit signed numbers; larger ones are not intercepted.
bool HostIndex(uint32_t index, int32_t& out) {
  if (index > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
  out = static_cast<int32_t>(index);
  return true;
}

// The element count, 0 when it cannot be had (no host object, a host failure, a negative
// count): "length" stays a number, where false would compare unequal to 0.
int32_t LengthOf(v8::Isolate* isolate, TClassTemplateIndexedPropertyData* rec, ExternalObject obj,
                 V8PropertyCallbackInfo info) {
  auto fn = rec ? Callback<ObjectIndexedPropertyLengthCallback>(VELMORAN_V8_RECORD_GET(rec, _length)) : nullptr;
  if (!fn || !obj) return 0;
  void* context_data = ContextData(isolate);
  void* data = VELMORAN_V8_RECORD_GET(rec, _data);
  int32_t count = 0;
  if (!RunHost(isolate, [&] { count = fn(obj, info, context_data, data); })) return 0;
  return count < 0 ? 0 : count;
}

}  // namespace

void IndexedGetterDispatch(uint32_t index, const v8::PropertyCallbackInfo<v8::Value>& info) {
  auto call = HolderCall<ObjectIndexedPropertyGetCallback, TClassTemplateIndexedPropertyData>(
      info, [](auto* rec) { return VELMORAN_V8_RECORD_GET(rec, _get); });
  int32_t idx = 0;
  if (!call || !HostIndex(index, idx)) return;
  if (!RunHost(info.GetIsolate(), [&] { call.fn(call.obj, idx, InfoPtr(info), call.context_data, call.data); }))
    info.GetReturnValue().SetUndefined();
}

void IndexedSetterDispatch(uint32_t index, v8::Local<v8::Value> value,
                           const v8::PropertyCallbackInfo<v8::Value>& info) {
  auto call = HolderCall<ObjectIndexedPropertySetCallback, TClassTemplateIndexedPropertyData>(
      info, [](auto* rec) { return VELMORAN_V8_RECORD_GET(rec, _set); });
  int32_t idx = 0;
  if (!call || !HostIndex(index, idx)) return;
  RunHost(info.GetIsolate(),
          [&] { call.fn(call.obj, idx, InfoPtr(info), ValueHandle(&value), call.context_data, call.data); });
  info.GetReturnValue().Set(value);  // intercepted
}

void IndexedDeleterDispatch(uint32_t index, const v8::PropertyCallbackInfo<v8::Boolean>& info) {
  auto call = HolderCall<ObjectIndexedPropertyDeleteCallback, TClassTemplateIndexedPropertyData>(
      info, [](auto* rec) { return VELMORAN_V8_RECORD_GET(rec, _delete); });
  int32_t idx = 0;
  if (!call || !HostIndex(index, idx)) return;
  bool ok = RunHost(info.GetIsolate(), [&] { call.fn(call.obj, idx, InfoPtr(info), call.context_data, call.data); });
  info.GetReturnValue().Set(ok);
}

void IndexedEnumeratorDispatch(const v8::PropertyCallbackInfo<v8::Array>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* rec = RecordFrom<TClassTemplateIndexedPropertyData>(info.Data());
  ExternalObject obj = HostOf(info.Holder());
  if (!obj) return;
  int32_t count = LengthOf(isolate, rec, obj, InfoPtr(info));
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> indexes = v8::Array::New(isolate, count);
  for (int32_t i = 0; i < count; ++i) {
    if (indexes->Set(context, static_cast<uint32_t>(i), v8::Integer::New(isolate, i)).IsNothing()) {
      indexes = v8::Array::New(isolate, 0);
      break;
    }
  }
  info.GetReturnValue().Set(indexes);
}

void LengthGetterDispatch(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* rec = RecordFrom<TClassTemplateIndexedPropertyData>(info.Data());
  int32_t count = LengthOf(isolate, rec, HostOf(info.Holder()), InfoPtr(info));
  info.GetReturnValue().Set(v8::Integer::New(isolate, count));
}

}  // namespace velmoran::v8bridge
