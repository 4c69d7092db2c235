// Script objects from the host's side: making plain and wrapped objects, reading and writing
// properties, calling methods, weak and strong wrappers, sealing and unwrapping, and the
// live-wrapper count.
#include <v8.h>

#include "engine_bridge/call_arguments.h"
#include "engine_bridge/engine_state.h"
#include "engine_bridge/entry_frame.h"
#include "engine_bridge/error_report.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/heap_text.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/object_wrapper.h"
#include "engine_bridge/result_delivery.h"
#include "engine_bridge/uncaught_error.h"
#include "engine_bridge/value_conversion.h"

namespace velmoran::v8bridge {
namespace {

// An empty handle and a value that is not an object come back alike as an empty local, so callers
// need one IsEmpty test. An ObjectWrapper starts with its handle slot, so a wrapped object's
// pointer can be read here just like a plain cell.
v8::Local<v8::Object> ObjectIn(v8::Isolate* isolate, const void* cell) {
  v8::Local<v8::Value> value = CellValue(isolate, cell);
  if (value.IsEmpty() || !value->IsObject()) return {};
  return value.As<v8::Object>();
}

// A new instance for v8_object_new: through the constructor when one is given, else from the
// class template (the one given, or the class data's own).
v8::Local<v8::Object> NewInstance(v8::Isolate* isolate, v8::Local<v8::Context> context, void* class_template,
                                  void* constructor, TClassTemplateClassData* class_data) {
  // A script exception from the constructor ends here: it is logged in general terms and the
  // caller sees just an empty instance. That lets v8_object_new clear its class flag after a
  // failure too.
  v8::TryCatch trap(isolate);
  v8::Local<v8::Object> instance;
  v8::Local<v8::Value> ctor = CellValue(isolate, constructor);
  if (!ctor.IsEmpty() && ctor->IsFunction()) {
    if (!ctor.As<v8::Function>()->NewInstance(context, 0, nullptr).ToLocal(&instance)) instance = {};
  } else {
    v8::Local<v8::Data> templ = CellData(isolate, class_template);
    // The class record's own template is read only when the explicit one yields nothing.
    if (templ.IsEmpty() && class_data) templ = CellData(isolate, VELMORAN_V8_RECORD_GET(class_data, _template));
    if (!templ.IsEmpty() && templ->IsFunctionTemplate()) {
      if (!templ.As<v8::FunctionTemplate>()->InstanceTemplate()->NewInstance(context).ToLocal(&instance))
        instance = {};
      // An instance made from the instance template does not pass through the constructor
      // dispatcher, so field 0 must be set here; WrapperOfInstance reads that field without
      // checking it first.
      MarkInstance(instance);
    }
  }
  if (trap.HasCaught()) LogLine("v8_object_new: constructing the instance raised a script exception");
  return instance;
}

}  // namespace
}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT V8Object v8_object_new(V8Isolate isolate, V8Context context,
                                                      V8ClassTemplate class_template, V8ClassConstructor constructor,
                                                      ExternalObject host, TClassTemplateClassData* class_data,
                                                      int32_t flags) {
  return Guarded("v8_object_new", static_cast<V8Object>(nullptr), [&]() -> V8Object {
    EntryFrame frame(isolate, context, EntryFrame::kEnterContext);
    if (!frame.has_context()) return nullptr;
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Context> ctx = frame.context();
    // With no class information the result is a plain object in its own cell: host and flags are
    // not used, and no wrapper is made or counted.
    if (!class_template && !constructor && !class_data) return NewHandle<V8Object>(iso, v8::Object::New(iso));

    bool by_host = (flags & kWrapperCreatingByHost) != 0;
    // The bit must be set before construction: it tells the constructor dispatcher to make no
    // wrapper, because AttachWrapper below makes the one that carries this host pointer. With
    // flags 10 (8 + 2), bit 2 takes this path and bit 8 later keeps the wrapper's handle strong.
    if (by_host) SetClassFlagAlongChain(class_data, kWrapperCreatingByHost, true);
    v8::Local<v8::Object> instance = NewInstance(iso, ctx, class_template, constructor, class_data);
    // Cleared before the empty check, so a failed construction does not leave the bit on the
    // shared class records.
    if (by_host) SetClassFlagAlongChain(class_data, kWrapperCreatingByHost, false);
    if (instance.IsEmpty()) {
      LogLine("v8_object_new: the instance could not be made");
      return nullptr;
    }
    // This yields null for an instance with fewer than two internal fields, for example one made
    // by an ordinary script function.
    ObjectWrapper* wrapper = AttachWrapper(iso, instance, host, class_data, flags);
    if (!wrapper) LogLine("v8_object_new: the instance has no room for a native object");
    // The isolate's wrapper list owns the wrapper, not the host. The pointer stays valid until
    // ReleaseWrapper deletes it, on collection or when the isolate's wrappers are released.
    return reinterpret_cast<V8Object>(wrapper);
  });
}

// Once the frame is entered, every failure clears arg and returns null, so the host does not take
// an old value for the property's.
extern "C" VELMORAN_V8_EXPORT char16_t* v8_object_get(TCallContext* call, V8Object object, const char16_t* name,
                                                    TArg* arg) {
  return Guarded("v8_object_get", static_cast<char16_t*>(nullptr), [&]() -> char16_t* {
    EntryFrame frame(call);
    if (!frame) return nullptr;
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Context> ctx = frame.context();
    v8::Local<v8::Object> obj = ObjectIn(iso, object);
    if (obj.IsEmpty() || ctx.IsEmpty()) {
      ClearRecord(arg);
      return nullptr;
    }
    v8::Local<v8::String> key;
    if (!CallString(call, iso, ctx, name).ToLocal(&key)) {
      ClearRecord(arg);
      return nullptr;
    }
    ExceptionTrap trap(iso, ctx);
    v8::Local<v8::Value> value;
    // Get can run a script getter, hence the trap. A missing property is no failure: it reads as
    // undefined and is converted like other values.
    if (obj->Get(ctx, key).ToLocal(&value)) return ValueToRecordText(iso, ctx, value, arg);
    if (trap.HasCaught()) ReportFromTrap(call, iso, ctx, trap);
    ClearRecord(arg);
    return nullptr;
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_object_set(TCallContext* call, V8Object object, const char16_t* name,
                                               TArg* arg) {
  GuardedVoid("v8_object_set", [&] {
    EntryFrame frame(call);
    if (!frame) return;
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Context> ctx = frame.context();
    v8::Local<v8::Object> obj = ObjectIn(iso, object);
    if (obj.IsEmpty() || ctx.IsEmpty()) return;
    v8::Local<v8::String> key;
    v8::Local<v8::Value> value;
    if (!CallString(call, iso, ctx, name).ToLocal(&key) || !CallValue(call, iso, ctx, arg, value)) return;
    // A conversion can succeed and still leave no value; the property is then set to undefined,
    // not removed.
    if (value.IsEmpty()) value = v8::Undefined(iso);
    ExceptionTrap trap(iso, ctx);
    if (obj->Set(ctx, key, value).IsNothing() && trap.HasCaught()) ReportFromTrap(call, iso, ctx, trap);
  });
}

// There is no call context to report to, so a missing object, a throwing getter and a property
// that really is undefined all give kV8Undefined. Asking for the type still reads the property and
// so may run its getter.
extern "C" VELMORAN_V8_EXPORT int32_t v8_object_get_type(V8Isolate isolate, V8Context context, V8Object object,
                                                       const char16_t* name) {
  return Guarded("v8_object_get_type", int32_t{kV8Undefined}, [&]() -> int32_t {
    EntryFrame frame(isolate, context, EntryFrame::kReadContext);
    if (!frame) return kV8Undefined;
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Context> ctx = frame.context();
    v8::Local<v8::Object> obj = ObjectIn(iso, object);
    if (obj.IsEmpty() || ctx.IsEmpty()) return kV8Undefined;
    v8::TryCatch trap(iso);
    v8::Local<v8::Value> value;
    if (!obj->Get(ctx, ScriptString(iso, name)).ToLocal(&value)) return kV8Undefined;
    return Classify(value);
  });
}

extern "C" VELMORAN_V8_EXPORT uint8_t v8_object_function_call(TCallContext* call, V8Object object,
                                                            const char16_t* name, TArg* result, int32_t count,
                                                            TArg* const* args) {
  return Guarded("v8_object_function_call", uint8_t{0}, [&]() -> uint8_t {
    EntryFrame frame(call);
    if (!frame) return FailCall(call, u"No isolate given");
    if (!frame.has_context()) return FailCall(call, u"No script context given");
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Context> ctx = frame.context();
    std::u16string member = TextOf(name);
    v8::Local<v8::Object> obj = ObjectIn(iso, object);
    // Cleared before the member is looked up, so the failures below leave no earlier result in the
    // record.
    ClearRecord(result);
    if (obj.IsEmpty()) {
      ReportFromText(call, iso, ctx, u"Cannot invoke member " + member + u" on undefined.");
      return 0;
    }
    std::u16string type_name = Utf8ToUtf16(TypeName(Classify(obj)));
    v8::Local<v8::String> key;
    if (!CallString(call, iso, ctx, name).ToLocal(&key)) return 0;
    v8::Local<v8::Value> fn;
    {
      // This trap covers only the property read and closes before the call's own trap opens. An
      // exception from a getter is dropped, and the host gets the message below instead.
      v8::TryCatch read_trap(iso);
      if (!obj->Get(ctx, key).ToLocal(&fn)) fn = {};
    }
    // Empty means the read itself failed. An absent member reads as undefined, which is a value,
    // and is turned away by the IsFunction test.
    if (fn.IsEmpty()) {
      ReportFromText(call, iso, ctx, u"Member " + type_name + u"." + member + u" does not exist.");
      return 0;
    }
    if (!fn->IsFunction()) {
      ReportFromText(call, iso, ctx, u"Member " + type_name + u"." + member + u" is not a function.");
      return 0;
    }
    std::vector<v8::Local<v8::Value>> argv;
    if (!ScriptArguments(call, iso, ctx, count, args, argv)) return 0;
    ExceptionTrap trap(iso, ctx);
    // The object is passed as the receiver, so a native method can find the host object behind it.
    v8::MaybeLocal<v8::Value> value =
        fn.As<v8::Function>()->Call(ctx, obj, static_cast<int>(argv.size()), argv.data());
    return DeliverResult(call, iso, ctx, trap, value, result, PromiseWait::kNone) ? 1 : 0;
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_object_make_weak(V8Isolate isolate, void*, V8Object object, uint8_t weak) {
  GuardedVoid("v8_object_make_weak", [&] {
    if (!object) return;
    EntryFrame frame(isolate);
    if (!frame) return;
    // A wrapped object needs the wrapper's own weak handle, whose callback unlinks the wrapper and
    // may call the host's free callback. A plain object has nothing to release.
    ObjectWrapper* wrapper = WrapperOf(CellValue(frame.isolate(), object));
    if (wrapper) {
      if (weak) MakeWrapperWeak(wrapper);
      else if (wrapper->slot.IsWeak()) wrapper->slot.ClearWeak<ObjectWrapper>();
      return;
    }
    // A plain object: the cell's own handle; once collected the cell is simply empty.
    auto* cell = reinterpret_cast<HandleCell*>(object);
    // A cell whose plain object was already collected ends here, since an empty handle can be made
    // neither weak nor strong.
    if (cell->slot.IsEmpty()) return;
    if (weak && !cell->slot.IsWeak()) cell->slot.SetWeak();
    else if (!weak && cell->slot.IsWeak()) cell->slot.ClearWeak();
  });
}

// Sealing stops properties from being added or removed; existing writable ones can still change.
extern "C" VELMORAN_V8_EXPORT void v8_object_seal(V8Isolate isolate, V8Context context, V8Object object) {
  GuardedVoid("v8_object_seal", [&] {
    EntryFrame frame(isolate, context, EntryFrame::kReadContext);
    if (!frame) return;
    v8::Local<v8::Context> ctx = frame.context();
    v8::Local<v8::Object> obj = ObjectIn(frame.isolate(), object);
    if (obj.IsEmpty() || ctx.IsEmpty()) return;
    v8::TryCatch trap(frame.isolate());
    // A refused seal leaves no trace.
    (void)obj->SetIntegrityLevel(ctx, v8::IntegrityLevel::kSealed).IsNothing();
    trap.Reset();
  });
}

// Null stands for a plain object, for an object with somebody else's internal fields, and for a
// wrapper whose host pointer is null. Reading the fields runs no script, so no context is needed.
extern "C" VELMORAN_V8_EXPORT ExternalObject v8_object_unwrap(V8Isolate isolate, V8Object object) {
  return Guarded("v8_object_unwrap", static_cast<ExternalObject>(nullptr), [&]() -> ExternalObject {
    if (!object) return nullptr;
    EntryFrame frame(isolate);
    if (!frame) return nullptr;
    return HostOf(CellValue(frame.isolate(), object));
  });
}

// Counts wrappers across all isolates, whatever is passed in: 3 live in one isolate and 2 in
// another give 5. Plain objects are not included, and the number may change as soon as it is read.
extern "C" VELMORAN_V8_EXPORT int32_t v8_object_count(void*, void*) {
  return Engine().live_wrappers.load(std::memory_order_relaxed);
}
