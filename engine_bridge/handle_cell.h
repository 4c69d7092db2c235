// Handle cells: 8-byte heap blocks holding one persistent handle slot of the engine. An
// object wrapper begins with such a slot, so it serves wherever a cell is expected.
// The boundary's handle kinds are distinct opaque pointer types; inside the library an isolate
// handle is the engine's isolate and every cell kind is a HandleCell.
#pragma once

#include <v8.h>

#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

struct HandleCell {
  v8::Global<v8::Data> slot;
};
static_assert(sizeof(HandleCell) == 8, "a handle cell is one persistent slot");

inline v8::Isolate* EngineIsolate(V8Isolate isolate) {
  return reinterpret_cast<v8::Isolate*>(isolate);
}
inline V8Isolate IsolateHandle(v8::Isolate* isolate) {
  return reinterpret_cast<V8Isolate>(isolate);
}

// A V8Value is the address of a local handle, valid while the call that handed it over runs.
inline V8Value ValueHandle(v8::Local<v8::Value>* local) {
  return reinterpret_cast<V8Value>(local);
}
inline v8::Local<v8::Value> ValueAt(V8Value value) {
  return value ? *reinterpret_cast<v8::Local<v8::Value>*>(value) : v8::Local<v8::Value>();
}

// A new cell holding the value (an empty slot for an empty value).
HandleCell* NewCell(v8::Isolate* isolate, v8::Local<v8::Data> value);
// The same, as the handle kind an export returns.
template <class Handle>
Handle NewHandle(v8::Isolate* isolate, v8::Local<v8::Data> value) {
  return reinterpret_cast<Handle>(NewCell(isolate, value));
}

// The handle in a cell; empty for a null cell or an empty slot.
v8::Local<v8::Data> CellData(v8::Isolate* isolate, const void* cell);
v8::Local<v8::Value> CellValue(v8::Isolate* isolate, const void* cell);
v8::Local<v8::Context> CellContext(v8::Isolate* isolate, const void* cell);

// Disposes the handle and frees the block; null is ignored.
void FreeCell(void* cell);

}  // namespace velmoran::v8bridge
