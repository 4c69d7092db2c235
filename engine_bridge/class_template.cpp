// Registration of native classes and functions as script templates: the class template and its
// members (methods, static methods, accessors, interceptors, constants), global function
// templates, and reading a class's constructor back from a context.
#include <v8.h>

#include "engine_bridge/entry_frame.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/heap_text.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/native_callbacks.h"
#include "engine_bridge/object_wrapper.h"
#include "engine_bridge/script_string.h"
#include "engine_bridge/value_conversion.h"

namespace velmoran::v8bridge {
namespace {

// A null isolate from the host stands for the isolate entered on this thread. GetCurrent gives
// null when none is entered, so the callers test the result before they open a frame.
v8::Isolate* IsolateOrCurrent(V8Isolate isolate) {
  return isolate ? EngineIsolate(isolate) : v8::Isolate::GetCurrent();
}

// As does no dependable check of its own, so the kind is tested first. An empty cell, or one
// holding something other than a function template, gives an empty handle, which the callers take
// as nothing to do.
v8::Local<v8::FunctionTemplate> ClassOf(v8::Isolate* isolate, const void* cell) {
  v8::Local<v8::Data> data = CellData(isolate, cell);
  if (data.IsEmpty() || !data->IsFunctionTemplate()) return {};
  return data.As<v8::FunctionTemplate>();
}

// Any nonzero value hides the member from for-in and Object.keys only; script can still reach it
// by name.
v8::PropertyAttribute Hidden(uint8_t hidden) {
  return hidden ? v8::DontEnum : v8::None;
}

// Runs a template change for a class template cell and a record, both required.
template <class Body>
void WithClass(const char* name, V8Isolate isolate, V8ClassTemplate class_template, const void* record,
               Body&& body) {
  // The record is only tested for null here; what it is differs by caller: a member's record, the
  // parent's cell for inherit, the constant's value for const. The frame has to be open before
  // ClassOf, which makes local handles, and the body runs inside it, so its locals end with the
  // call. A missing isolate, record or class leaves the template unchanged without telling the
  // host.
  GuardedVoid(name, [&] {
    v8::Isolate* iso = IsolateOrCurrent(isolate);
    if (!iso || !record) return;
    EntryFrame frame(iso);
    v8::Local<v8::FunctionTemplate> templ = ClassOf(iso, class_template);
    if (templ.IsEmpty()) return;
    body(iso, templ);
  });
}

}  // namespace
}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT V8ClassTemplate v8_class_template_new(V8Isolate isolate,
                                                                  TClassTemplateClassData* class_data) {
  return Guarded("v8_class_template_new", static_cast<V8ClassTemplate>(nullptr), [&]() -> V8ClassTemplate {
    v8::Isolate* iso = IsolateOrCurrent(isolate);
    if (!iso || !class_data) return nullptr;
    EntryFrame frame(iso);
    v8::Local<v8::FunctionTemplate> templ =
        v8::FunctionTemplate::New(iso, &ConstructorDispatch, RecordData(iso, class_data));
    // The name is what script sees as the constructor's name. Like the members added later, it
    // belongs in the template before a context makes the constructor, since functions already made
    // do not take up later changes.
    templ->SetClassName(ScriptString(iso, VELMORAN_V8_RECORD_GET(class_data, _name)));
    // Internal fields can only be reserved on the template: an object made without them has no
    // place for its native data.
    templ->InstanceTemplate()->SetInternalFieldCount(kInstanceFieldCount);
    // The local handle ends with the frame, so the template is put in a cell while the frame is
    // still open.
    return NewHandle<V8ClassTemplate>(iso, templ);
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_class_template_inherit(V8Isolate isolate, V8ClassTemplate class_template,
                                                           V8ClassTemplate parent) {
  // The parent's cell is passed in the record's place, so a null parent ends in WithClass as a
  // missing record does.
  WithClass("v8_class_template_inherit", isolate, class_template, parent,
            [&](v8::Isolate* iso, v8::Local<v8::FunctionTemplate> templ) {
              v8::Local<v8::FunctionTemplate> base = ClassOf(iso, parent);
              // A parent cell that holds no class is ignored, and so is the class itself, which
              // would otherwise become its own prototype's ancestor.
              if (!base.IsEmpty() && base != templ) templ->Inherit(base);
            });
}

extern "C" VELMORAN_V8_EXPORT void v8_class_template_method(V8Isolate isolate, V8ClassTemplate class_template,
                                                          TClassTemplateFunctionData* record, uint8_t hidden) {
  WithClass("v8_class_template_method", isolate, class_template, record,
            [&](v8::Isolate* iso, v8::Local<v8::FunctionTemplate> templ) {
              // The signature makes the engine refuse a receiver that is not an instance of
              // the class (or of a class inheriting from it) with a TypeError, so a method
              // never sees another class's host object.
              v8::Local<v8::FunctionTemplate> method = v8::FunctionTemplate::New(
                  iso, &MethodDispatch, RecordData(iso, record), v8::Signature::New(iso, templ));
              // Methods go on the prototype, one function shared by all instances of the class in
              // a context and found by inheriting classes through the prototype chain.
              templ->PrototypeTemplate()->Set(ScriptString(iso, VELMORAN_V8_RECORD_GET(record, _name)), method, Hidden(hidden));
            });
}

extern "C" VELMORAN_V8_EXPORT void v8_class_template_static_method(V8Isolate isolate, V8ClassTemplate class_template,
                                                                 TClassTemplateStaticFunctionData* record,
                                                                 uint8_t hidden) {
  WithClass("v8_class_template_static_method", isolate, class_template, record,
            [&](v8::Isolate* iso, v8::Local<v8::FunctionTemplate> templ) {
              // Set on the function template itself, so the member becomes a property of the
              // constructor and not of instances. It has no signature: script may call it with any
              // receiver.
              templ->Set(ScriptString(iso, VELMORAN_V8_RECORD_GET(record, _name)),
                         v8::FunctionTemplate::New(iso, &FunctionDispatch, RecordData(iso, record)), Hidden(hidden));
            });
}

extern "C" VELMORAN_V8_EXPORT void v8_class_template_property(V8Isolate isolate, V8ClassTemplate class_template,
                                                            TClassTemplatePropertyData* record, uint8_t hidden) {
  // The property is set on the instance template, so each object gets it as its own property
  // rather than through the prototype. Whether there is a setter is decided now: a record whose
  // _set is null at this point is registered without one, even if the field is filled later.
  WithClass("v8_class_template_property", isolate, class_template, record,
            [&](v8::Isolate* iso, v8::Local<v8::FunctionTemplate> templ) {
              // The getter dispatcher is always installed: without a host getter it reads undefined.
              templ->InstanceTemplate()->SetNativeDataProperty(
                  ScriptString(iso, VELMORAN_V8_RECORD_GET(record, _name)), &InstanceGetterDispatch,
                  VELMORAN_V8_RECORD_GET(record, _set) ? &InstanceSetterDispatch : nullptr, RecordData(iso, record),
                  Hidden(hidden));
            });
}

extern "C" VELMORAN_V8_EXPORT void v8_class_template_static_property(V8Isolate isolate,
                                                                   V8ClassTemplate class_template,
                                                                   TClassTemplateStaticPropertyData* record) {
  WithClass("v8_class_template_static_property", isolate, class_template, record,
            [&](v8::Isolate* iso, v8::Local<v8::FunctionTemplate> templ) {
              // This sits on the constructor, next to the static methods. There is no hidden
              // parameter here: static properties are left out of enumeration in every case.
              templ->SetNativeDataProperty(ScriptString(iso, VELMORAN_V8_RECORD_GET(record, _name)), &StaticGetterDispatch,
                                           VELMORAN_V8_RECORD_GET(record, _set) ? &StaticSetterDispatch : nullptr,
                                           RecordData(iso, record), v8::DontEnum);
            });
}

extern "C" VELMORAN_V8_EXPORT void v8_class_template_named_property(V8Isolate isolate,
                                                                  V8ClassTemplate class_template,
                                                                  TClassTemplateNamedPropertyData* record) {
  WithClass("v8_class_template_named_property", isolate, class_template, record,
            [&](v8::Isolate* iso, v8::Local<v8::FunctionTemplate> templ) {
              // Non-masking: consulted only for names the object and its prototypes lack.
              v8::NamedPropertyHandlerConfiguration config(
                  &NamedGetterDispatch, VELMORAN_V8_RECORD_GET(record, _set) ? &NamedSetterDispatch : nullptr, nullptr,
                  nullptr, VELMORAN_V8_RECORD_GET(record, _enum) ? &NamedEnumeratorDispatch : nullptr,
                  RecordData(iso, record), v8::PropertyHandlerFlags::kNonMasking);
              // The two null callbacks are the query and the deleter. Without a query the engine
              // asks the getter whether a name exists, so the getter also runs for checks such as
              // "x in obj". Symbol keys reach it too, as the flags do not limit the handler to
              // strings.
              templ->InstanceTemplate()->SetHandler(config);
            });
}

extern "C" VELMORAN_V8_EXPORT void v8_class_template_indexed_property(V8Isolate isolate,
                                                                    V8ClassTemplate class_template,
                                                                    TClassTemplateIndexedPropertyData* record) {
  WithClass("v8_class_template_indexed_property", isolate, class_template, record,
            [&](v8::Isolate* iso, v8::Local<v8::FunctionTemplate> templ) {
              // One External serves both the index handler and the length getter, so both work
              // from the same record.
              v8::Local<v8::External> data = RecordData(iso, record);
              // Only the setter depends on the record; the null after it is the query. For
              // example, "delete obj[3]" goes to IndexedDeleterDispatch even when the record has
              // no setter, while obj.length is a name, not an index, and needs the accessor set
              // below.
              v8::IndexedPropertyHandlerConfiguration config(
                  &IndexedGetterDispatch, VELMORAN_V8_RECORD_GET(record, _set) ? &IndexedSetterDispatch : nullptr, nullptr,
                  &IndexedDeleterDispatch, &IndexedEnumeratorDispatch, data, v8::PropertyHandlerFlags::kNonMasking);
              templ->InstanceTemplate()->SetHandler(config);
              // Not enumerable, as an array's own: enumeration lists the element indexes only.
              templ->InstanceTemplate()->SetNativeDataProperty(v8::String::NewFromUtf8Literal(iso, "length"),
                                                               &LengthGetterDispatch, nullptr, data, v8::DontEnum);
            });
}

extern "C" VELMORAN_V8_EXPORT void v8_class_template_const(V8Isolate isolate, V8ClassTemplate class_template,
                                                         const char16_t* name, TArg* value) {
  WithClass("v8_class_template_const", isolate, class_template, value,
            [&](v8::Isolate* iso, v8::Local<v8::FunctionTemplate> templ) {
              // A template holds primitives only, and a Date needs a context.
              int32_t code = VELMORAN_V8_RECORD_GET(value, _v8VType);
              // No context exists while templates are being built, so the conversion is given an
              // empty one.
              v8::Local<v8::Value> v = RecordToValue(iso, v8::Local<v8::Context>(), value);
              // A Date is refused by its type code, whatever the conversion gave for it; other
              // objects are found by looking at the value. So the number 7 is added, while an
              // array is logged and skipped and the rest of the class stays as it was.
              if (code == kV8Date || v.IsEmpty() || v->IsObject()) {
                LogLine("v8_class_template_const: a constant must be a primitive value other than a Date; not added");
                return;
              }
              // The constant lands on the constructor, is read there as a static member and shows
              // up in enumeration.
              templ->Set(ScriptString(iso, name), v, v8::None);
            });
}

extern "C" VELMORAN_V8_EXPORT V8ClassConstructor v8_class_template_get(V8Isolate isolate, V8Context context,
                                                                      const char16_t* name) {
  return Guarded("v8_class_template_get", static_cast<V8ClassConstructor>(nullptr), [&]() -> V8ClassConstructor {
    // Unlike the template functions, this one does not fall back to the current isolate: a null
    // isolate gives a null result. The context is only read, not entered, because Get is handed it
    // explicitly.
    EntryFrame frame(isolate, context, EntryFrame::kReadContext);
    if (!frame) return nullptr;
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Context> ctx = frame.context();
    v8::Local<v8::Value> value;
    if (!ctx.IsEmpty()) {
      v8::TryCatch trap(iso);
      // The lookup can run script, such as a getter on the global object, and the trap keeps what
      // it throws from staying pending. Only properties of the global object are found; a
      // top-level "class Foo {}" in a script is not one. The value is not checked to be a
      // function.
      if (!ctx->Global()->Get(ctx, ScriptString(iso, name)).ToLocal(&value)) value = {};
    }
    // A name that cannot be read gives an empty cell.
    return NewHandle<V8ClassConstructor>(iso, value);
  });
}

// Makes a free function on the same dispatcher as static methods, with no class and no signature.
// The template carries no name; script can call it only once a context has a function made from
// it.
extern "C" VELMORAN_V8_EXPORT V8FunctionTemplate v8_function_template_new(V8Isolate isolate, TFunctionData* record) {
  return Guarded("v8_function_template_new", static_cast<V8FunctionTemplate>(nullptr), [&]() -> V8FunctionTemplate {
    v8::Isolate* iso = IsolateOrCurrent(isolate);
    if (!iso || !record) return nullptr;
    EntryFrame frame(iso);
    return NewHandle<V8FunctionTemplate>(iso,
                                         v8::FunctionTemplate::New(iso, &FunctionDispatch, RecordData(iso, record)));
  });
}
