// Native handles of script values. A Tv8JsObject holds one persistent-handle cell of the
// v8 library (as the script instance of its Tv8Object base) together with the value's type
// code, and frees the cell when the last reference goes. Inside Variants the handles travel
// as the script-handle types 512..518, held through their counted interface.
//
// Tv8ObjectHelper switches the script instance of any native script object between strong
// and weak, counting the requests.
//
// Threads: handles are made, used and released on the thread of their context.
#pragma once

#include <cstdint>

#include "common/base/v8_object.h"
#include "common/base/variant.h"
#include "engine_bridge/v8_api.h"

namespace velmoran {

class Tv8JsObject : public Tv8Object {
public:
  // Takes over the cell (may be null) as the script instance.
  Tv8JsObject(Tv8Context* context, void* handle, int32_t type) noexcept;
  ~Tv8JsObject() override;

  int32_t V8Type() const noexcept { return _v8_type; }
  // A new empty script object (type code 302).
  static RefPtr<Tv8JsObject> New(Tv8Context* context);

private:
  int32_t _v8_type;
};

class Tv8Callable : public Tv8JsObject {
public:
  using Tv8JsObject::Tv8JsObject;
};

class Tv8ClassConstructor : public Tv8Callable {
public:
  using Tv8Callable::Tv8Callable;
};

class Tv8Function : public Tv8Callable {
public:
  using Tv8Callable::Tv8Callable;
};

class Tv8Promise : public Tv8JsObject {
public:
  using Tv8JsObject::Tv8JsObject;
};

class Tv8PromiseResolver : public Tv8JsObject {
public:
  using Tv8JsObject::Tv8JsObject;
  // A new resolver (306) of the context.
  static RefPtr<Tv8PromiseResolver> New(Tv8Context* context);
  // A new handle (305) of the resolver's promise.
  RefPtr<Tv8Promise> GetPromise();
  // Rejects the promise with an Error of that text; the resolver stays usable.
  void Reject(const std::string& message);
};

class Tv8ModuleNamespace : public Tv8JsObject {
public:
  using Tv8JsObject::Tv8JsObject;
};

// A script array (600) or typed array (0x100000 plus the element code).
class TV8Array : public Tv8JsObject {
public:
  using Tv8JsObject::Tv8JsObject;
  // A new script array of that length, kept under the given type code.
  static RefPtr<TV8Array> New(Tv8Context* context, int32_t type, int32_t length);
  uint32_t Count() const;
};

// A new handle object of the class that the type code names (302, 303, 305..308, 600 and
// typed arrays), owning the cell. Nil for a null cell; Tv8JsObject for any other code.
RefPtr<Tv8JsObject> NewHandleObject(Tv8Context* context, void* cell, int32_t type);

// Strong and weak requests on a native script object's script instance. The instance goes
// weak when the strong counter drops to 0 and strong when it rises from 0; an object
// without an instance only counts (it is created strong later when the count is above 0).
struct Tv8ObjectHelper {
  static void MakeStrong(Tv8Object* obj);
  static void MakeWeak(Tv8Object* obj);
  static void Seal(Tv8Object* obj);

  // The library call that switches an instance (replaceable so that tests can count calls).
  using TMakeWeakCall = void (*)(v8bridge::V8Isolate, void*, v8bridge::V8Object, uint8_t);
  static TMakeWeakCall make_weak_call;
};

}  // namespace velmoran
