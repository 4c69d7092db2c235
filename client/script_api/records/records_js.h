// The script classes of record collections: `__records` (a data record list: adding,
// appending, inserting, deleting, copying, sorting by a script comparison, sorting
// topologically by a script's dependencies, rights, the master record, indexed access)
// and `__record_array` (a plain array of records that scripts build; it keeps its records
// alive).
//
// Threads: the engine's thread.
#pragma once

#include <vector>

namespace velmoran {

class TDataRecord;
class Tv8Engine;
class Variant;

// The records of a script array, or of an object with a length and indexed elements (a
// list); other elements are passed over.
std::vector<TDataRecord*> RecordsOfScriptArray(const Variant& value);

void RegisterRecordsChain(Tv8Engine& engine);
void RegisterRecordArrayChain(Tv8Engine& engine);

}  // namespace velmoran
