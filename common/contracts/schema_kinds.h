// The parts of a schema that a storage operation covers.
#pragma once

#include <cstdint>

#include "common/base/enum_type_info.h"

namespace velmoran {

enum TSchemaKind : uint8_t { sdkTable, sdkConstraints, sdkIndices };
VELMORAN_ENUM_NAMES(TSchemaKind, "sdkTable", "sdkConstraints", "sdkIndices");

// Bit n stands for the kind with ordinal n: 1 table, 2 constraints, 4 indices (7 = all).
using TSchemaKinds = TSet<TSchemaKind>;

}  // namespace velmoran
