/*
 * Files the records of a list by a hash of their searched fields and answers finds from those
 * filings. FilingOf sorts a record into one of four cases; File and Unfile keep the hash map and
 * the two counters in step with that case. fFiled remembers the case and hash used, so a record
 * can be taken out after its values have changed. Find hashes the searched values the same way,
 * checks the candidates by value and goes back to the list only to settle the order of several
 * matches.
 */
#include "common/model/record_find_index.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "common/base/var_utils.h"
#include "common/model/record.h"
#include "common/model/record_value_match.h"

namespace velmoran {

namespace {

// Adds one field's text to a key's hash; the order of the fields counts.
uint64_t Mix(uint64_t hash, std::string_view text) noexcept {
  // Each text is hashed whole before it is mixed in, so ("ab", "c") and ("a", "bc") are built from
  // different parts. A collision costs only an extra comparison in Find.
  const uint64_t part = std::hash<std::string_view>{}(text);
  return (hash ^ (part + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2))) * 0xFF51AFD7ED558CCDull;
}

// The key's hash as filed: never the loose records' hash.
uint64_t Final(uint64_t hash) noexcept { return hash == 0 ? 1 : hash; }

}  // namespace

// Any other kind, a double for instance, gets false. Find does not ask again, so the caller must
// check every value first.
bool TRecordFindIndex::Searchable(const Variant& value) noexcept {
  if (value.IsString()) return true;
  const uint16_t type = value.Type();
  return type == varSmallint || type == varInteger || type == varBoolean;
}

TRecordFindIndex::TRecordFindIndex(const std::vector<RefPtr<TRecord>>& records, std::vector<int32_t> fields)
    : fFields(std::move(fields)) {
  fFiled.reserve(records.size());
  fByHash.reserve(records.size());
  for (const RefPtr<TRecord>& record : records) Add(record.get());
}

TRecordFindIndex::TFiling TRecordFindIndex::FilingOf(const TRecord& record, uint64_t& hash) const {
  // All indices are checked before any value is read, so Incomplete wins over the other cases.
  // With fields 2 and 5, a record of five fields is incomplete, since 5 >= 5.
  for (const int32_t field : fFields)
    if (field < 0 || field >= record.FieldCount()) return TFiling::Incomplete;  // a scan raises on it
  uint64_t key = 0;
  bool loose = false;
  for (const int32_t field : fFields) {
    const Variant& value = record.GetValueByIndex(field);
    if (value.IsString()) {
      key = Mix(key, value.StringView());
    } else if (VarIsNullOrEmpty(value) || value.IsArray()) {
      return TFiling::None;  // matches no value an index searches for
    } else if (value.IsInterface()) {
      loose = true;  // its text is the script's: asked only by a find that meets it
    } else {
      try {
        // An integer 42 is filed by its text, under the same hash as the string "42", so a find
        // for either meets both.
        key = Mix(key, value.AsString());
      } catch (...) {
        return TFiling::None;  // no text: matches nothing
      }
    }
  }
  // Decided only after the loop: a later field without a text still makes the record None, which
  // spares finds from checking it.
  if (loose) return TFiling::Loose;
  hash = Final(key);
  return TFiling::Keyed;
}

void TRecordFindIndex::File(TRecord* record, TFiling filing, uint64_t hash) {
  switch (filing) {
    case TFiling::Keyed: fByHash.emplace(hash, record); break;
    case TFiling::Loose:
      fByHash.emplace(kLoose, record);
      ++fLoose;
      break;
    case TFiling::None: break;
    case TFiling::Incomplete: ++fIncomplete; break;
  }
}

// Takes the filing as it was stored, not as the record's values stand now. The map holds one item
// per record however many entries the list has, so one erase is enough; incomplete entries are
// counted singly and leave together.
void TRecordFindIndex::Unfile(TRecord* record, TFiling filing, uint64_t hash, uint32_t entries) noexcept {
  if (filing == TFiling::Incomplete) {
    fIncomplete -= entries;
    return;
  }
  if (filing == TFiling::None) return;
  if (filing == TFiling::Loose) {
    hash = kLoose;
    --fLoose;
  }
  auto [from, to] = fByHash.equal_range(hash);
  for (; from != to; ++from)
    if (from->second == record) {
      fByHash.erase(from);
      return;
    }
}

// A record the list holds several times is filed once and counted in Entries. If it lacks a field,
// each entry adds one to fIncomplete: three entries count three.
void TRecordFindIndex::Add(TRecord* record) {
  const auto [at, added] = fFiled.try_emplace(record, TFiled{0, 1, TFiling::None});
  if (!added) {
    ++at->second.Entries;
    if (at->second.Filing == TFiling::Incomplete) ++fIncomplete;
    return;
  }
  try {
    at->second.Filing = FilingOf(*record, at->second.Hash);
    File(record, at->second.Filing, at->second.Hash);
  } catch (...) {
    // Without this, fFiled would name a record that was never filed, and a later Add would only
    // raise its count.
    fFiled.erase(at);
    throw;
  }
}

void TRecordFindIndex::Remove(TRecord* record) noexcept {
  const auto at = fFiled.find(record);
  if (at == fFiled.end()) return;
  TFiled& filed = at->second;
  if (filed.Entries > 1) {
    --filed.Entries;
    if (filed.Filing == TFiling::Incomplete) --fIncomplete;
    return;
  }
  Unfile(record, filed.Filing, filed.Hash, filed.Entries);
  fFiled.erase(at);
}

void TRecordFindIndex::Clear() noexcept {
  fFiled.clear();
  fByHash.clear();
  fIncomplete = 0;
  fLoose = 0;
}

void TRecordFindIndex::ValuesChanged(TRecord* record, int32_t field) {
  // A change of a field outside the index cannot move the record; -1 passes, as it may mean any
  // field.
  if (field >= 0 && std::find(fFields.begin(), fFields.end(), field) == fFields.end()) return;
  const auto at = fFiled.find(record);
  if (at == fFiled.end()) return;
  TFiled& filed = at->second;
  uint64_t hash = 0;
  const TFiling filing = FilingOf(*record, hash);
  // A record held twice is reported twice; the second report finds the filing up to date and ends
  // here.
  if (filing == filed.Filing && (filing != TFiling::Keyed || hash == filed.Hash)) return;
  Unfile(record, filed.Filing, filed.Hash, filed.Entries);
  filed.Filing = TFiling::None;  // until filed again (a failure leaves it out, the owner drops the index)
  File(record, filing, hash);
  // File counted one entry; the others are added here. For a record held three times that is 1 +
  // 2.
  if (filing == TFiling::Incomplete) fIncomplete += filed.Entries - 1;
  filed.Filing = filing;
  filed.Hash = hash;
}

TRecord* TRecordFindIndex::Find(const std::vector<RefPtr<TRecord>>& records, const std::vector<Variant>& values) const {
  uint64_t key = 0;
  // Must mix exactly as FilingOf does, in the order of fFields, or equal values would land under
  // different hashes.
  for (const Variant& value : values) key = value.IsString() ? Mix(key, value.StringView()) : Mix(key, value.AsString());
  auto matches = [&](TRecord* record) {
    for (size_t k = 0; k < fFields.size(); ++k)
      if (!RecordValuesMatch(record->GetValueByIndex(fFields[k]), values[k], false)) return false;
    return true;
  };
  // The records filed under the key compare without the script's help.
  TRecord* first = nullptr;
  // Stays empty while there is at most one match, so the usual find never walks the list.
  std::vector<TRecord*> found;
  for (auto [from, to] = fByHash.equal_range(Final(key)); from != to; ++from) {
    if (!matches(from->second)) continue;
    if (!first)
      first = from->second;
    else
      found.push_back(from->second);
  }
  if (fLoose > 0) {
    // A loose record's text may run script code that changes the list: taken out first.
    std::vector<RefPtr<TRecord>> loose;
    for (auto [from, to] = fByHash.equal_range(kLoose); from != to; ++from) loose.emplace_back(from->second);
    for (const RefPtr<TRecord>& record : loose) {
      if (!matches(record.get())) continue;
      if (!first)
        first = record.get();
      else
        found.push_back(record.get());
    }
  }
  if (found.empty()) return first;
  // Several records match: the first in list order is the answer.
  found.push_back(first);
  // If A was found first and then B, but the list holds B before A, B is returned. Null is left
  // only when no match is in the list any more.
  for (const RefPtr<TRecord>& record : records)
    if (std::find(found.begin(), found.end(), record.get()) != found.end()) return record.get();
  return nullptr;
}

}  // namespace velmoran
