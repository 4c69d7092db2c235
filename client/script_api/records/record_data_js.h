// The script classes of a tabular data block: `__record_data` (the block, TData: its rows by
// index and their count) and `__record_row` (TDataRowJS: one row of a block, its values by
// column index or by column name without regard to case). Scripts receive both from native
// code and cannot make them.
//
// Threads: the engine's thread.
#pragma once

#include <cstdint>

#include "common/base/v8_object.h"
#include "common/model/data.h"

namespace velmoran {

class Tv8Engine;

// One row of a data block. It holds the block counted, so that a row a script keeps stays
// safe to read after the object that handed out the block has let it go.
class TDataRowJS : public Tv8Object {
 public:
  TDataRowJS(TData* data, int32_t recordIndex) : fData(data), fRecordIndex(recordIndex) {}
  TData* Data() const noexcept { return fData.get(); }
  int32_t RecordIndex() const noexcept { return fRecordIndex; }

 private:
  RefPtr<TData> fData;
  int32_t fRecordIndex;
};

void RegisterRecordDataChain(Tv8Engine& engine);
void RegisterRecordRowChain(Tv8Engine& engine);

}  // namespace velmoran
