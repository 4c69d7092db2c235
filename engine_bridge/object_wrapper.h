// The library-owned wrapper of a script object that stands for a host object. The script
// object keeps the wrapper's address in its internal field 0.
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

struct ObjectWrapper {
  v8::Global<v8::Data> slot;  // first field: the wrapper serves as a cell
  ExternalObject host = nullptr;
  TClassTemplateClassData* class_data = nullptr;
  int32_t flags = 0;
  int32_t reserved = 0;
};

// The wrapper kept in internal field 0 of an object; null when there is none.
ObjectWrapper* WrapperOf(v8::Local<v8::Value> value);

}  // namespace velmoran::v8bridge
