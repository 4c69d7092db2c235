/*
 * Wraps cells of the v8 library in counted native objects. A handle made with a context and a cell
 * binds itself to that context; its cell then goes in the destructor or in ContextEnding,
 * whichever runs first, and both go through FreeCell. NewHandleObject picks the handle class from
 * the type code, and Tv8ObjectHelper forwards requests to native objects, making a missing script
 * instance on demand.
 */
#include "client/binding/handles/script_handles.h"

#include "client/binding/handles/context_access.h"
#include "platform/utf_codec.h"

namespace velmoran {

using namespace v8bridge;

namespace {

// The code under which the library frees a handle's cell: a typed array's cell is a cell
// all the same, not the backing store that its code would name.
int32_t CellCode(int32_t type) noexcept {
  switch (type) {
    case kV8PlainObject: case kV8ClassConstructor: case kV8Promise: case kV8PromiseResolver:
    case kV8Function: case kV8ModuleNamespace: case kV8Array:
      return type;
    default:
      // For example 0x100003 is freed as kV8Array, while an unlisted lower code is freed as
      // kV8PlainObject, the code NewHandleObject gives it too.
      return type >= kV8TypedArray ? kV8Array : kV8PlainObject;
  }
}

V8Object Instance(const Tv8Object* obj) noexcept { return static_cast<V8Object>(obj->js_instance()); }

}  // namespace

Tv8JsObject::Tv8JsObject(Tv8Context* context, void* handle, int32_t type) noexcept
    : Tv8Object(context, handle), _v8_type(type) {
  // An empty handle has nothing to release when the context ends, so it stays out of the context's
  // list.
  if (context && handle) Bind(context);
}

Tv8JsObject::~Tv8JsObject() {
  // Leaves the list before the cell goes, so ContextEnding cannot reach a half-destroyed handle;
  // the base destructor's own Unbind then finds no context and does nothing.
  Unbind();
  FreeCell();
}

void Tv8JsObject::ContextEnding() noexcept {
  FreeCell();
  // With instance and context both null, the later destructor frees nothing and Reject returns
  // early.
  js_context(nullptr);
}

void Tv8JsObject::FreeCell() noexcept {
  if (void* cell = js_instance()) {
    // Cleared before the library call, so a second FreeCell finds no cell to free.
    js_instance(nullptr);
    TArg arg{CellCode(_v8_type), nullptr, -1, cell};
    v8_value_clear(&arg);
  }
}

RefPtr<Tv8JsObject> Tv8JsObject::New(Tv8Context* context) { return ContextNewObject(context); }

RefPtr<Tv8PromiseResolver> Tv8PromiseResolver::New(Tv8Context* context) { return ContextNewPromiseResolver(context); }

RefPtr<Tv8Promise> Tv8PromiseResolver::GetPromise() {
  Tv8Context* context = js_context();
  V8Object cell = v8_promise_resolver_get(ContextIsolate(context), ContextHandle(context),
                                          static_cast<V8PromiseResolver>(js_instance()));
  if (!cell) return nullptr;
  return RefPtr<Tv8Promise>(velmoran::New<Tv8Promise>(context, cell, kV8Promise));
}

void Tv8PromiseResolver::Reject(const std::string& message) {
  Tv8Context* context = js_context();
  if (!context || !js_instance()) return;
  // The local string keeps the buffer behind c_str() alive during the call.
  const std::u16string text = Utf8ToUtf16(message);
  v8_promise_reject(ContextIsolate(context), ContextHandle(context), static_cast<V8PromiseResolver>(js_instance()),
                    text.c_str(), 0);
}

RefPtr<TV8Array> TV8Array::New(Tv8Context* context, int32_t type, int32_t length) {
  V8Object cell = v8_array_new(ContextIsolate(context), ContextHandle(context), length);
  if (!cell) throw Exception("The script engine could not create an array");
  return RefPtr<TV8Array>(velmoran::New<TV8Array>(context, cell, type));
}

uint32_t TV8Array::Count() const {
  return js_instance() ? v8_array_length(ContextIsolate(js_context()), nullptr, Instance(this)) : 0;
}

RefPtr<Tv8JsObject> NewHandleObject(Tv8Context* context, void* cell, int32_t type) {
  if (!cell) return nullptr;
  switch (type) {
    case kV8ClassConstructor: return RefPtr<Tv8JsObject>(New<Tv8ClassConstructor>(context, cell, type));
    case kV8Promise: return RefPtr<Tv8JsObject>(New<Tv8Promise>(context, cell, type));
    case kV8PromiseResolver: return RefPtr<Tv8JsObject>(New<Tv8PromiseResolver>(context, cell, type));
    case kV8Function: return RefPtr<Tv8JsObject>(New<Tv8Function>(context, cell, type));
    case kV8ModuleNamespace: return RefPtr<Tv8JsObject>(New<Tv8ModuleNamespace>(context, cell, type));
    case kV8Array: return RefPtr<Tv8JsObject>(New<TV8Array>(context, cell, type));
    default:
      if (type >= kV8TypedArray) return RefPtr<Tv8JsObject>(New<TV8Array>(context, cell, type));
      // The unlisted code is not kept: V8Type then answers kV8PlainObject.
      return RefPtr<Tv8JsObject>(New<Tv8JsObject>(context, cell, kV8PlainObject));
  }
}

void Tv8ObjectHelper::MakeStrong(Tv8Object* obj) {
  if (obj) obj->MakeStrong();
}

void Tv8ObjectHelper::MakeWeak(Tv8Object* obj) {
  if (obj) obj->MakeWeak();
}

void Tv8ObjectHelper::EnsureV8Object(Tv8Object* obj) {
  if (!obj) throw EAssertionFailed("A script call needs an object");
  if (obj->js_instance()) return;
  if (!obj->js_context()) obj->RaiseNoScriptContext();
  Tv8Context* context = obj->js_context();
  // A template the object already carries is preferred to a lookup; if the lookup gives null,
  // WrapWith raises.
  auto* tmpl = static_cast<TClassTemplate*>(obj->js_class_template());
  WrapWith(tmpl ? tmpl : ContextClassTemplate(context, obj, nullptr), context, obj);
}

void Tv8ObjectHelper::Seal(Tv8Object* obj) {
  if (obj) obj->Seal();
}

TSessionBase* Tv8ObjectHelper::js_session(const Tv8Object* obj) noexcept { return obj ? obj->js_session() : nullptr; }

Tv8Context* Tv8ObjectHelper::js_context(const Tv8Object* obj) noexcept { return obj ? obj->js_context() : nullptr; }

}  // namespace velmoran
