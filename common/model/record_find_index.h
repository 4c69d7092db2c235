// The index a record list keeps for its finds by field values (by ID, by the key fields of
// a lookup): its records by a hash of the texts of the fields searched, so that a find
// looks at the records whose values can match instead of at every record.
//
// A find can go through the index only when the values searched for compare with a
// record's value the way their texts do (record_value_match.h): texts searched exactly, and
// 16- and 32-bit integers and booleans, which meet every other kind as text and their own
// kind by value. A record value without a text (null, unassigned, an array, an object)
// matches none of them and is not filed; a value whose text is the script's own (an
// interface) is not asked for it here: such a record is checked by every find. Every record
// the index names is still checked with RecordValuesMatch, and the first in list order is
// the answer, as a scan would give.
//
// The index is kept with the list, change by change: the list tells it of every entry it
// takes (Add) and lets go (Remove), and of every change of a value of a record it holds
// (ValuesChanged, told by the record through the list); a new order of the same entries
// needs nothing, since the index names records, not positions.
//
// Threads: one thread at a time, as its list.
#pragma once

#include <cstdint>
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
  // False while a record lacks one of the fields (a scan raises there): not to be used.
  bool Complete() const noexcept { return fIncomplete == 0; }

  // The list took one more entry of the record / let one go.
  void Add(TRecord* record);
  void Remove(TRecord* record) noexcept;
  // The list let go of every entry.
  void Clear() noexcept;
  // The value of the field (-1: of any field) of a record of the list has changed.
  void ValuesChanged(TRecord* record, int32_t field);

  // The first record of `records` (the list the index is kept for) whose fields match
  // `values` (one per field, each Searchable), or null.
  TRecord* Find(const std::vector<RefPtr<TRecord>>& records, const std::vector<Variant>& values) const;

private:
  enum class TFiling : uint8_t { Keyed, Loose, None, Incomplete };
  struct TFiled {
    uint64_t Hash;
    uint32_t Entries;  // entries of the record in the list
    TFiling Filing;
  };
  // Hashes are spread already.
  struct TSameHash {
    size_t operator()(uint64_t hash) const noexcept { return static_cast<size_t>(hash); }
  };
  // The hash under which the loose records are filed; no key hashes to it.
  static constexpr uint64_t kLoose = 0;

  TFiling FilingOf(const TRecord& record, uint64_t& hash) const;
  void File(TRecord* record, TFiling filing, uint64_t hash);
  void Unfile(TRecord* record, TFiling filing, uint64_t hash, uint32_t entries) noexcept;

  std::vector<int32_t> fFields;
  std::unordered_map<TRecord*, TFiled> fFiled;                      // every record of the list
  std::unordered_multimap<uint64_t, TRecord*, TSameHash> fByHash;  // keyed and loose records
  size_t fIncomplete = 0;                                           // entries lacking a field
  size_t fLoose = 0;                                                // loose records
};

}  // namespace velmoran
