// The receiver (`this`) of a native callback into a value record: what v8_function_this_get
// and v8_property_this_get deliver.
#pragma once

#include <v8.h>

#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

// Delivers `receiver` into the record and answers the mismatch text as a heap text (null when
// it fits); without an isolate or a receiver the record is cleared. `name` is the export's
// name, for the report of an engine fault.
char16_t* ReceiverToRecordText(const char* name, V8Isolate isolate, V8Context context,
                               v8::Local<v8::Object> receiver, TArg* arg);

}  // namespace velmoran::v8bridge
