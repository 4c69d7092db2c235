/*
 * Makes, reads and frees the heap cells that keep engine handles alive for the host; both readers
 * of a specific kind go through CellData, so null cells and empty slots end there.
 */
#include "engine_bridge/handle_cell.h"

#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

HandleCell* NewCell(v8::Isolate* isolate, v8::Local<v8::Data> value) {
  auto* cell = new HandleCell;  // the holder's handle: FreeCell frees it
  if (!value.IsEmpty()) cell->slot.Reset(isolate, value);
  return cell;
}

v8::Local<v8::Data> CellData(v8::Isolate* isolate, const void* cell) {
  if (!cell) return {};
  const auto* c = static_cast<const HandleCell*>(cell);
  if (c->slot.IsEmpty()) return {};
  return c->slot.Get(isolate);
}

v8::Local<v8::Value> CellValue(v8::Isolate* isolate, const void* cell) {
  v8::Local<v8::Data> data = CellData(isolate, cell);
  // A slot may hold data that is no script value, such as a template, and that must not be cast to
  // one.
  if (data.IsEmpty() || !data->IsValue()) return {};
  return data.As<v8::Value>();
}

v8::Local<v8::Context> CellContext(v8::Isolate* isolate, const void* cell) {
  v8::Local<v8::Data> data = CellData(isolate, cell);
  if (data.IsEmpty()) return {};
  // The kind is not checked as in CellValue: the caller must pass a cell that holds a context.
  return data.As<v8::Context>();
}

void FreeCell(void* cell) {
  if (!cell) return;
  auto* c = static_cast<HandleCell*>(cell);
  c->slot.Reset();
  delete c;  // NewCell's cell, handed back by its holder
}

}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT void v8_class_template_free(void* cell) {
  FreeCell(cell);
}

extern "C" VELMORAN_V8_EXPORT void v8_object_template_free(void* cell) {
  FreeCell(cell);
}
