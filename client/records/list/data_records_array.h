// TDataRecordsArray: a plain, growable array of records for scripts, which collect or pass
// records that belong to no record list with it. It holds one reference on each record,
// keeps the order given, allows empty places and never talks to the server.
//
// Indices are checked everywhere: Get answers null outside 0..Count-1, Delete ignores an
// index there, Set ignores an index below 0 or above Count (Count appends).
//
// Ownership: counted (a script object).
//
// Threads: the script's thread, one call at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "client/records/core/data_record.h"
#include "common/base/v8_object.h"

namespace velmoran {

class TDataRecordsArray : public Tv8Object {
public:
  // reserve > 0: that many empty places.
  explicit TDataRecordsArray(int32_t reserve = 0);

  int32_t Count() const noexcept { return static_cast<int32_t>(fArray.size()); }
  // One place at the end holding the record (an empty place for null).
  void Append(TDataRecord* record);
  // Removes the place; the later ones move down. An index outside does nothing.
  void Delete(int32_t index);
  // Removes every place that holds this very record (null: the empty places).
  void Remove(TDataRecord* record);
  void Clear() { fArray.clear(); }
  // Null outside the array or for an empty place.
  TDataRecord* Get(int32_t index) const;
  // Count appends a place; below 0 or above Count does nothing.
  void Set(int32_t index, TDataRecord* value);

private:
  std::vector<RefPtr<TDataRecord>> fArray;
};

}  // namespace velmoran
