// The members of the script class `__record` that the prelude's application class and the
// generated record classes use while an application starts and runs: `__getV(index)` reads
// a field value by its index in the class's normalized fields, `__setV(index, value,
// varType)` stores one converted to the variant type code with the full setter, `__isetV`
// the same without change tracking or a change of the record's status (the after-change
// event is raised), and `save()` saves the record. Construction stays refused.
//
// Threads: the engine's thread.
#pragma once

#include <cstdint>

#include "common/base/variant.h"

namespace velmoran {

class Tv8Engine;

// The value converted to the variant type code; null, undefined and a value of that type
// stay as they are.
Variant ValueOfRawType(const Variant& value, int32_t varType);

// The members above, on the engine's `__record` whose constructor is set already.
void RegisterRecordMembers(Tv8Engine& engine);

}  // namespace velmoran
