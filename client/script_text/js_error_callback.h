// How the script generators report what they leave out: the kind of a script error record
// (0 information, 1 warning, 2 error), the message, a data value (unassigned so far) and
// how many frames of the running script's stack the report may carry. The program forwards
// it to the session's error report. The generators go on after a report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/base/variant.h"

namespace velmoran {

using JSGenerate_ClassTypeDefines_ErrorCallback =
    std::function<void(int32_t kind, const std::string& message, const Variant& data, int32_t depth)>;

}  // namespace velmoran
