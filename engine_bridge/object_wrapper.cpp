#include "engine_bridge/object_wrapper.h"

#include "engine_bridge/engine_state.h"
#include "engine_bridge/host_call.h"

namespace velmoran::v8bridge {

namespace {

// Its address marks internal field 1 of our instances.
const int64_t kWrapperTag alignas(8) = 0x5645'4C57'5241'5052;  // "VELWRAPR"

// The live wrappers of one isolate, used under its lock.
struct WrapperList {
  ObjectWrapper* first = nullptr;
};

WrapperList* ListOf(v8::Isolate* isolate) {
  return static_cast<WrapperList*>(isolate->GetData(kIsolateWrappersSlot));
}

void Link(WrapperList* list, ObjectWrapper* w) {
  w->next = list->first;
  if (list->first) list->first->prev = w;
  list->first = w;
}

void Unlink(WrapperList* list, ObjectWrapper* w) {
  if (w->prev) w->prev->next = w->next;
  else if (list->first == w) list->first = w->next;
  if (w->next) w->next->prev = w->prev;
  w->prev = w->next = nullptr;
}

// The script object is gone (collected, or its isolate ends): the host hears it through
// the class's free callback unless the wrapper's flags say otherwise.
void ReleaseWrapper(WrapperList* list, ObjectWrapper* w) {
  Engine().live_wrappers.fetch_sub(1, std::memory_order_relaxed);
  Unlink(list, w);
  w->slot.Reset();
  if (w->free && !(w->flags & kWrapperNoFree) && w->host) CallHost(w->free, w->host);
  delete w;  // the isolate's wrapper list owned it
}

// The wrapper of an object with the instance fields, recognised by the tag in field 1.
ObjectWrapper* WrapperOfTagged(v8::Local<v8::Object> object) {
  // A field that never received a pointer still holds undefined.
  v8::Local<v8::Value> tag = object->GetInternalField(1);
  if (tag.IsEmpty() || tag->IsUndefined() || tag->IsNull()) return nullptr;
  if (object->GetAlignedPointerFromInternalField(1) != &kWrapperTag) return nullptr;
  return static_cast<ObjectWrapper*>(object->GetAlignedPointerFromInternalField(0));
}

void OnCollected(const v8::WeakCallbackInfo<ObjectWrapper>& info) {
  ReleaseWrapper(ListOf(info.GetIsolate()), info.GetParameter());
}

}  // namespace

ObjectWrapper* WrapperOf(v8::Local<v8::Value> value) {
  if (value.IsEmpty() || !value->IsObject()) return nullptr;
  v8::Local<v8::Object> object = value.As<v8::Object>();
  if (object->InternalFieldCount() < kInstanceFieldCount) return nullptr;
  return WrapperOfTagged(object);
}

void MarkInstance(v8::Local<v8::Object> instance) {
  if (instance.IsEmpty() || instance->InternalFieldCount() < kInstanceFieldCount) return;
  instance->SetAlignedPointerInInternalField(0, nullptr);
}

ObjectWrapper* AttachWrapper(v8::Isolate* isolate, v8::Local<v8::Object> object, ExternalObject host,
                             TClassTemplateClassData* class_data, int32_t flags) {
  WrapperList* list = ListOf(isolate);
  if (!list || object.IsEmpty() || object->InternalFieldCount() < kInstanceFieldCount) return nullptr;
  auto* w = new ObjectWrapper;  // owned by the isolate's wrapper list: ReleaseWrapper frees it
  w->slot.Reset(isolate, object);
  if (class_data) w->slot.SetWrapperClassId(static_cast<uint16_t>(VELMORAN_V8_RECORD_GET(class_data, _id) & 0xFFFF));
  w->host = host;
  w->class_data = class_data;
  if (class_data) w->free = reinterpret_cast<ObjectFreeCallback>(VELMORAN_V8_RECORD_GET(class_data, _free));
  w->flags = flags;
  Link(list, w);
  Engine().live_wrappers.fetch_add(1, std::memory_order_relaxed);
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
    int32_t flags = VELMORAN_V8_RECORD_GET(class_data, _flags);
    VELMORAN_V8_RECORD_SET(class_data, _flags, on ? (flags | bit) : (flags & ~bit));
    class_data = VELMORAN_V8_RECORD_GET(class_data, _base);
  }
}

void AttachWrapperList(v8::Isolate* isolate) {
  // The isolate's slot holds the list; ReleaseIsolateWrappers frees it.
  if (!ListOf(isolate)) isolate->SetData(kIsolateWrappersSlot, new WrapperList);
}

int32_t ReleaseIsolateWrappers(v8::Isolate* isolate) {
  WrapperList* list = ListOf(isolate);
  if (!list) return 0;
  int32_t released = 0;
  while (list->first) {
    ReleaseWrapper(list, list->first);
    ++released;
  }
  isolate->SetData(kIsolateWrappersSlot, nullptr);
  delete list;  // taken from the isolate's slot, its owner
  return released;
}

}  // namespace velmoran::v8bridge
