// Handle cells: 8-byte heap blocks holding one persistent handle slot of the engine. An
// object wrapper begins with such a slot, so it serves wherever a cell is expected.
#pragma once

#include <v8.h>

namespace velmoran::v8bridge {

struct HandleCell {
  v8::Global<v8::Data> slot;
};
static_assert(sizeof(HandleCell) == 8, "a handle cell is one persistent slot");

// A new cell holding the value (an empty slot for an empty value).
HandleCell* NewCell(v8::Isolate* isolate, v8::Local<v8::Data> value);

// The handle in a cell; empty for a null cell or an empty slot.
v8::Local<v8::Data> CellData(v8::Isolate* isolate, const void* cell);
v8::Local<v8::Value> CellValue(v8::Isolate* isolate, const void* cell);
v8::Local<v8::Context> CellContext(v8::Isolate* isolate, const void* cell);

// Disposes the handle and frees the block; null is ignored.
void FreeCell(void* cell);

}  // namespace velmoran::v8bridge
