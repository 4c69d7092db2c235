// The script classes of record collections: `__records` (a data record list: adding,
// appending, inserting, deleting, copying, sorting by a script comparison, sorting
// topologically by a script's dependencies, rights, the master record, indexed access)
// and `__record_array` (a plain array of records that scripts build; it keeps its records
// alive).
//
// Threads: the engine's thread.
#pragma once

namespace velmoran {

class Tv8Engine;

void RegisterRecordsChain(Tv8Engine& engine);
void RegisterRecordArrayChain(Tv8Engine& engine);

}  // namespace velmoran
