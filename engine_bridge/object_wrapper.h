// The library-owned wrapper of a script object that stands for a host object. The script
// object keeps the wrapper's address in its internal field 0 and a tag in field 1, so that an
// object with internal fields of somebody else's (Node.js's own objects) is never taken for
// one of ours.
//
// Threads: each isolate keeps its own list of live wrappers (in an isolate data slot), used only
// under that isolate's lock; the process-wide count (EngineState::live_wrappers) is atomic, so
// isolates on different threads never share unguarded state.
#pragma once

#include <v8.h>

#include <cstdint>

#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

enum WrapperFlags : int32_t {
  kWrapperCreatingByHost = 2,  // the constructor dispatcher makes no wrapper of its own
  kWrapperNoFree = 4,          // the class's _free is not called on collection
  kWrapperStrong = 8,          // the handle is never made weak
};

// The first five fields are the boundary layout the host may read; the rest is the library's.
struct ObjectWrapper {
  v8::Global<v8::Data> slot;  // first field: the wrapper serves as a cell
  ExternalObject host = nullptr;
  TClassTemplateClassData* class_data = nullptr;
  int32_t flags = 0;
  int32_t reserved = 0;
  // Live wrappers of an isolate, so that those never collected are released with it.
  ObjectWrapper* prev = nullptr;
  ObjectWrapper* next = nullptr;
  // The class's _free, taken when the wrapper is made: a wrapper released with its isolate
  // never reads the class record, which the host may have freed by then.
  ObjectFreeCallback free = nullptr;
};
static_assert(offsetof(ObjectWrapper, host) == 8 && offsetof(ObjectWrapper, class_data) == 16);
static_assert(offsetof(ObjectWrapper, flags) == 24 && offsetof(ObjectWrapper, reserved) == 28);

// Instances of class templates carry this many internal fields.
constexpr int kInstanceFieldCount = 2;

// The wrapper kept in internal field 0 of an object; null when there is none.
ObjectWrapper* WrapperOf(v8::Local<v8::Value> value);

// The same for an object the engine already knows to be an instance of one of the library's
// class templates (a method's receiver, checked against the method's signature): one read of
// internal field 0, which every such instance has set from its making on (see MarkInstance).
// The engine's inline accessor first asks, out of line, whether the object's kind can have
// internal fields at all; for an instance of a class template it always can, so the field is
// read at the place that accessor reads it.
inline ObjectWrapper* WrapperOfInstance(v8::Local<v8::Object> instance) {
#if defined(V8_ENABLE_CHECKS) || defined(V8_SANDBOXED_EXTERNAL_POINTERS)
  return static_cast<ObjectWrapper*>(instance->GetAlignedPointerFromInternalField(0));
#else
  using Internals = v8::internal::Internals;
  auto object = *reinterpret_cast<const v8::internal::Address*>(*instance);
  return reinterpret_cast<ObjectWrapper*>(
      Internals::ReadRawField<v8::internal::Address>(object, Internals::kJSObjectHeaderSize));
#endif
}

// Sets internal field 0 of a new instance of a class template to "no wrapper", so that
// WrapperOfInstance can read it before (or without) AttachWrapper. Every path that makes an
// instance calls it before the instance can reach a script: the constructor dispatcher for a
// construct call, and whoever makes one from the instance template. Objects without the
// fields are left alone.
void MarkInstance(v8::Local<v8::Object> instance);

// The host pointer behind a receiver; null when it is no wrapped native object.
inline ExternalObject HostOf(v8::Local<v8::Value> value) {
  ObjectWrapper* wrapper = WrapperOf(value);
  return wrapper ? wrapper->host : nullptr;
}

// Makes a wrapper for the object (which must have kInstanceFieldCount internal fields),
// counts it, makes its handle weak unless the flags say strong, and stores it in the object.
// Returns null (and makes nothing) for an object without those fields.
ObjectWrapper* AttachWrapper(v8::Isolate* isolate, v8::Local<v8::Object> object, ExternalObject host,
                             TClassTemplateClassData* class_data, int32_t flags);

// Makes the wrapper's handle weak with the collection callback (idempotent).
void MakeWrapperWeak(ObjectWrapper* wrapper);

// Sets or clears a bit of _flags along the class data's _base chain.
void SetClassFlagAlongChain(TClassTemplateClassData* class_data, int32_t bit, bool on);

// Gives a new isolate its (empty) list of live wrappers.
void AttachWrapperList(v8::Isolate* isolate);

// Releases the wrappers of an isolate that were never collected (the isolate is going away):
// each is released as a collected one is, so the host's free callback runs as its flags say
// and no host object is lost; then drops the isolate's list. Returns how many there were.
int32_t ReleaseIsolateWrappers(v8::Isolate* isolate);

}  // namespace velmoran::v8bridge
