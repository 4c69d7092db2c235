#include "engine_bridge/object_wrapper.h"

namespace velmoran::v8bridge {

ObjectWrapper* WrapperOf(v8::Local<v8::Value> value) {
  if (value.IsEmpty() || !value->IsObject()) return nullptr;
  v8::Local<v8::Object> object = value.As<v8::Object>();
  if (object->InternalFieldCount() < 1) return nullptr;
  // A field that never received a pointer still holds undefined.
  v8::Local<v8::Value> field = object->GetInternalField(0);
  if (field.IsEmpty() || field->IsUndefined() || field->IsNull()) return nullptr;
  return static_cast<ObjectWrapper*>(object->GetAlignedPointerFromInternalField(0));
}

}  // namespace velmoran::v8bridge
