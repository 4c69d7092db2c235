/*
 * Converts a callback's receiver into a record, clearing the record when there is nothing to
 * convert.
 */
#include "engine_bridge/callback_receiver.h"

#include "engine_bridge/handle_cell.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/value_conversion.h"

namespace velmoran::v8bridge {

char16_t* ReceiverToRecordText(const char* name, V8Isolate isolate, V8Context context,
                               v8::Local<v8::Object> receiver, TArg* arg) {
  return Guarded(name, static_cast<char16_t*>(nullptr), [&]() -> char16_t* {
    v8::Isolate* iso = EngineIsolate(isolate);
    if (!iso || receiver.IsEmpty()) {
      ClearRecord(arg);
      return nullptr;
    }
    // The context may be empty here: the conversion finds the current one itself when a text needs
    // it.
    return ValueToRecordText(iso, CellContext(iso, context), receiver, arg);
  });
}

}  // namespace velmoran::v8bridge
