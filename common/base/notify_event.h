// The change event that an owner sets on an editable value list (a condition, a sorting,
// a grouping, a summary): called with the list when it is marked modified.
#pragma once

#include <functional>

#include "common/base/base_interface.h"

namespace velmoran {

using TNotifyEvent = std::function<void(TObject* sender)>;

}  // namespace velmoran
