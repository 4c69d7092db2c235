// TRecordStatus: where a record stands in its edit / save / delete life cycle. The
// ordinals are fixed: they travel in record streams and to status listeners.
#pragma once

#include <cstdint>

namespace velmoran {

enum TRecordStatus : uint8_t {
  usUnmodified = 0,  // as loaded or as last saved
  usModified = 1,    // changed since load or save
  usNew = 2,         // created on the client, never saved
  usDeleted = 3,     // deleted
  usNewDeleted = 4,  // a new record whose creation was cancelled
};

}  // namespace velmoran
