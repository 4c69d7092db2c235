#include "engine_bridge/context_record.h"

namespace velmoran::v8bridge {

ContextRecord* RecordOf(v8::Local<v8::Context> context) {
  if (context.IsEmpty() || context->GetNumberOfEmbedderDataFields() <= kContextRecordSlot) return nullptr;
  // A slot that never received a pointer still holds undefined.
  v8::Local<v8::Value> slot = context->GetEmbedderData(kContextRecordSlot);
  if (slot.IsEmpty() || slot->IsUndefined() || slot->IsNull()) return nullptr;
  return static_cast<ContextRecord*>(context->GetAlignedPointerFromEmbedderData(kContextRecordSlot));
}

void SetRecord(v8::Local<v8::Context> context, ContextRecord* record) {
  context->SetAlignedPointerInEmbedderData(kContextRecordSlot, record);
}

}  // namespace velmoran::v8bridge
