#include "common/model/record_find_index.h"

#include "common/base/var_utils.h"
#include "common/model/record.h"
#include "common/model/record_value_match.h"

namespace velmoran {

namespace {

// Appends one field's part of a key: the text's length and the text, so that no two lists
// of texts make the same key.
void AppendPart(std::string& key, const std::string& text) {
  const auto size = static_cast<uint32_t>(text.size());
  key.append(reinterpret_cast<const char*>(&size), sizeof size);
  key += text;
}

// The key part of a record's value; false for a value that matches no searchable value.
bool RecordPart(std::string& key, const Variant& value) {
  if (value.IsString()) {
    AppendPart(key, value.AsString());
    return true;
  }
  if (VarIsNullOrEmpty(value) || value.IsArray()) return false;
  try {
    AppendPart(key, value.AsString());
    return true;
  } catch (...) {
    return false;  // an object or a script value: no text
  }
}

}  // namespace

bool TRecordFindIndex::Searchable(const Variant& value) noexcept {
  if (value.IsString()) return true;
  const uint16_t type = value.Type();
  return type == varSmallint || type == varInteger || type == varBoolean;
}

TRecordFindIndex::TRecordFindIndex(const std::vector<RefPtr<TRecord>>& records, std::vector<int32_t> fields)
    : fFields(std::move(fields)), fEpoch(RecordValuesEpoch()) {
  fPositions.reserve(records.size());
  std::string key;
  for (size_t position = 0; position < records.size(); ++position) {
    const TRecord& record = *records[position];
    key.clear();
    bool keyed = true;
    for (const int32_t field : fFields) {
      if (field < 0 || field >= record.FieldCount()) {
        fComplete = false;  // a scan raises on this record: the owner scans
        return;
      }
      if (!RecordPart(key, record.GetValueByIndex(field))) {
        keyed = false;
        break;
      }
    }
    if (keyed) fPositions[key].push_back(static_cast<int32_t>(position));
  }
}

bool TRecordFindIndex::Current() const noexcept { return fEpoch == RecordValuesEpoch(); }

TRecord* TRecordFindIndex::Find(const std::vector<RefPtr<TRecord>>& records, const std::vector<Variant>& values) const {
  std::string key;
  for (const Variant& value : values) AppendPart(key, value.AsString());
  const auto found = fPositions.find(key);
  if (found == fPositions.end()) return nullptr;
  for (const int32_t position : found->second) {
    TRecord* record = records[static_cast<size_t>(position)].get();
    bool match = true;
    for (size_t k = 0; k < fFields.size() && match; ++k)
      match = RecordValuesMatch(record->GetValueByIndex(fFields[k]), values[k], false);
    if (match) return record;
  }
  return nullptr;
}

}  // namespace velmoran
