// TDataArray: the data parts of a server's answer, one IData each, in the order received.
#pragma once

#include <vector>

#include "common/base/smart_pointer.h"

namespace velmoran {

class IData;

using TDataArray = std::vector<RefPtr<IData>>;

}  // namespace velmoran
