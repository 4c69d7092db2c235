// The protocol's request vocabulary: every request id with its path, in the order in which
// the table is built. The communication session hands it to TRequestMappings::InitMappings
// when it starts.
#pragma once

#include <vector>

#include "communication/request_mappings.h"

namespace velmoran {

const std::vector<TRequestMapping>& RequestTable();

}  // namespace velmoran
