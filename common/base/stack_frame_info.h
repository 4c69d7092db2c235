// TStackFrameInfo: one call-stack entry of a script error, the v8 library's own boundary
// record (engine_bridge/v8_api.h) with all its 36 bytes zero when made here. Apart from
// common/base/v8_object.h, which every unit that uses a record includes, so that only the
// units that make frames include the library's header.
#pragma once

#include "engine_bridge/v8_api.h"

namespace velmoran {

struct TStackFrameInfo : v8bridge::Tv8StackFrameInfo {
  TStackFrameInfo() noexcept : v8bridge::Tv8StackFrameInfo{} {}
};
static_assert(sizeof(TStackFrameInfo) == sizeof(v8bridge::Tv8StackFrameInfo),
              "TStackFrameInfo adds nothing to the boundary's record");

}  // namespace velmoran
