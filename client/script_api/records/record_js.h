// The members of the script class `__record`, registered in the order of its table: the
// constructor (a new record of the given `__class`'s data class, taking the open transaction
// scope's transaction), the record's grantees, state, class flags, saving and deleting,
// locks and read marks, rights, the hidden field accessors of the generated record classes
// (`__getV`, `__setV`, `__isetV`, `__getL`, `__setL`, `__getD`), `getField`, check-out,
// check-in (a missing or non-numeric version number keeps the current one), finalization,
// the revert of a version record, export and import as a folder, the
// check-out state, the files, the version number, date and creator, the versions list and
// the change log.
//
// Threads: the engine's thread. `saveAsync` takes its request there (the values sent), sends
// only the exchange from the task pool and ends the save back on the engine's thread when it
// settles (TDataRecord::BeginSaveAsync); two on one record run one after another.
#pragma once

#include <cstdint>

#include "common/base/variant.h"

namespace velmoran {

class Tv8Engine;

// The value converted to the variant type code; null, undefined and a value of that type
// stay as they are.
Variant ValueOfRawType(const Variant& value, int32_t varType);

// The whole member chain of `__record`, whose class the engine has already.
void RegisterRecordChain(Tv8Engine& engine);

}  // namespace velmoran
