// TStorageArray: the storages a query or a statement runs over, in the order given.
#pragma once

#include <vector>

#include "common/base/smart_pointer.h"

namespace velmoran {

class IStorage;

using TStorageArray = std::vector<RefPtr<IStorage>>;

}  // namespace velmoran
