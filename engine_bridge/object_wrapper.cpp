#include "engine_bridge/object_wrapper.h"

#include "engine_bridge/engine_state.h"
#include "engine_bridge/host_call.h"

namespace velmoran::v8bridge {

namespace {

// Its address marks internal field 1 of our instances.
const int64_t kWrapperTag alignas(8) = 0x5645'4C57'5241'5052;  // "VELWRAPR"

ObjectWrapper* g_first_wrapper = nullptr;  // guarded by the isolate locks, like the count

void Link(ObjectWrapper* w) {
  w->next = g_first_wrapper;
  if (g_first_wrapper) g_first_wrapper->prev = w;
  g_first_wrapper = w;
}

void Unlink(ObjectWrapper* w) {
  if (w->prev) w->prev->next = w->next;
  else if (g_first_wrapper == w) g_first_wrapper = w->next;
  if (w->next) w->next->prev = w->prev;
  w->prev = w->next = nullptr;
}

// The script object is gone (collected, or its isolate ends): the host hears it through
// the class's free callback unless the wrapper's flags say otherwise.
void ReleaseWrapper(ObjectWrapper* w) {
  Engine().live_wrappers--;
  Unlink(w);
  w->slot.Reset();
  TClassTemplateClassData* cd = w->class_data;
  auto free_fn = cd ? reinterpret_cast<ObjectFreeCallback>(V8_RECORD_GET(cd, _free)) : nullptr;
  if (free_fn && !(w->flags & kWrapperNoFree) && w->host) CallHost(free_fn, w->host);
  delete w;
}

void OnCollected(const v8::WeakCallbackInfo<ObjectWrapper>& info) { ReleaseWrapper(info.GetParameter()); }

}  // namespace

ObjectWrapper* WrapperOf(v8::Local<v8::Value> value) {
  if (value.IsEmpty() || !value->IsObject()) return nullptr;
  v8::Local<v8::Object> object = value.As<v8::Object>();
  if (object->InternalFieldCount() < kInstanceFieldCount) return nullptr;
  return WrapperOfInstance(object);
}

ObjectWrapper* WrapperOfInstance(v8::Local<v8::Object> instance) {
  if (instance.IsEmpty()) return nullptr;
  // A field that never received a pointer still holds undefined.
  v8::Local<v8::Value> tag = instance->GetInternalField(1);
  if (tag.IsEmpty() || tag->IsUndefined() || tag->IsNull()) return nullptr;
  if (instance->GetAlignedPointerFromInternalField(1) != &kWrapperTag) return nullptr;
  return static_cast<ObjectWrapper*>(instance->GetAlignedPointerFromInternalField(0));
}

ObjectWrapper* AttachWrapper(v8::Isolate* isolate, v8::Local<v8::Object> object, ExternalObject host,
                             TClassTemplateClassData* class_data, int32_t flags) {
  if (object.IsEmpty() || object->InternalFieldCount() < kInstanceFieldCount) return nullptr;
  auto* w = new ObjectWrapper;
  w->slot.Reset(isolate, object);
  if (class_data) w->slot.SetWrapperClassId(static_cast<uint16_t>(V8_RECORD_GET(class_data, _id) & 0xFFFF));
  w->host = host;
  w->class_data = class_data;
  w->flags = flags;
  w->isolate = isolate;
  Link(w);
  Engine().live_wrappers++;
  if (!(flags & kWrapperStrong)) MakeWrapperWeak(w);
  object->SetAlignedPointerInInternalField(0, w);
  object->SetAlignedPointerInInternalField(1, const_cast<int64_t*>(&kWrapperTag));
  return w;
}

void MakeWrapperWeak(ObjectWrapper* wrapper) {
  if (!wrapper || wrapper->slot.IsEmpty() || wrapper->slot.IsWeak()) return;
  wrapper->slot.SetWeak(wrapper, &OnCollected, v8::WeakCallbackType::kParameter);
}

void SetClassFlagAlongChain(TClassTemplateClassData* class_data, int32_t bit, bool on) {
  // A chain that loops back on itself is walked once.
  for (int depth = 0; class_data && depth < 256; ++depth) {
    int32_t flags = V8_RECORD_GET(class_data, _flags);
    V8_RECORD_SET(class_data, _flags, on ? (flags | bit) : (flags & ~bit));
    class_data = V8_RECORD_GET(class_data, _base);
  }
}

int32_t ReleaseIsolateWrappers(v8::Isolate* isolate) {
  int32_t released = 0;
  for (ObjectWrapper* w = g_first_wrapper; w;) {
    ObjectWrapper* next = w->next;
    if (w->isolate == isolate) {
      ReleaseWrapper(w);
      ++released;
    }
    w = next;
  }
  return released;
}

}  // namespace velmoran::v8bridge
