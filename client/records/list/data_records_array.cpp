/*
 * Places live in a vector of counted references, so erasing or overwriting one releases its
 * record.
 */
#include "client/records/list/data_records_array.h"

#include <algorithm>

namespace velmoran {

TDataRecordsArray::TDataRecordsArray(int32_t reserve) {
  // The size grows, not just the capacity: after a reserve of 3, Append lands at index 3.
  if (reserve > 0) fArray.resize(static_cast<size_t>(reserve));
}

void TDataRecordsArray::Append(TDataRecord* record) { fArray.emplace_back(record); }

void TDataRecordsArray::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  fArray.erase(fArray.begin() + index);
}

void TDataRecordsArray::Remove(TDataRecord* record) {
  // Matches by pointer, not by ID; the survivors keep their order.
  fArray.erase(std::remove_if(fArray.begin(), fArray.end(),
                              [record](const RefPtr<TDataRecord>& held) { return held.get() == record; }),
               fArray.end());
}

TDataRecord* TDataRecordsArray::Get(int32_t index) const {
  return index < 0 || index >= Count() ? nullptr : fArray[static_cast<size_t>(index)].get();
}

void TDataRecordsArray::Set(int32_t index, TDataRecord* value) {
  if (index < 0 || index > Count()) return;
  // With two places, Set(2, r) makes the third here, so the assignment below has a valid index.
  if (index == Count()) fArray.emplace_back();
  fArray[static_cast<size_t>(index)] = value;
}

}  // namespace velmoran
