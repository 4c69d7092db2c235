// The index a record list keeps for its finds by field values (by ID, by the key fields of
// a lookup): the positions of the records by the text of the fields searched, so that a
// find looks at the records whose values can match instead of at every record.
//
// A find can go through the index only when the values searched for compare with a
// record's value the way their texts do (record_value_match.h): texts searched exactly, and
// 16- and 32-bit integers and booleans, which meet every other kind as text and their own
// kind by value. A record value without a text (null, unassigned, an array, an object)
// matches none of them and has no key. Every record the index names is still checked with
// RecordValuesMatch, and the first in list order is the answer, as a scan would give.
//
// The index is only as good as the list and the values it was made of: its owner drops it
// when the list changes and checks Current() before each use (any change of any record's
// values makes every index stale; see RecordValuesEpoch in common/model/record.h).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/variant.h"

namespace velmoran {

class TRecord;

class TRecordFindIndex {
public:
  // Whether a find of `value` (one field's value) may use an index.
  static bool Searchable(const Variant& value) noexcept;

  // The index of `records` by the fields at `fields` (indices into each record's values).
  TRecordFindIndex(const std::vector<RefPtr<TRecord>>& records, std::vector<int32_t> fields);

  const std::vector<int32_t>& Fields() const noexcept { return fFields; }
  // False when a record lacks one of the fields (a scan raises there): not to be used.
  bool Complete() const noexcept { return fComplete; }
  // Whether no record value has changed since the index was made.
  bool Current() const noexcept;

  // The first record of `records` (the list the index was made of) whose fields match
  // `values` (one per field, each Searchable), or null.
  TRecord* Find(const std::vector<RefPtr<TRecord>>& records, const std::vector<Variant>& values) const;

private:
  std::vector<int32_t> fFields;
  uint64_t fEpoch;
  bool fComplete = true;
  std::unordered_map<std::string, std::vector<int32_t>> fPositions;  // key -> positions, ascending
};

}  // namespace velmoran
