/*
 * Sorts rows in place by the keys of the request's "sort". SortRows has ReadKeys parse them once,
 * then compares two rows key by key through ValueOf and Compare until one key decides.
 */
#include "testserver/row_order.h"

#include <algorithm>
#include <string>
#include <utility>

#include "testserver/json_values.h"  // RapidJSON with its hook
#include "testserver/request_params.h"

namespace velmoran::testserver {

namespace {

struct SortKey {
  std::string field;
  bool descending = false;
};

// On false, keys may already hold the items before the faulty one, so the caller must not use
// them.
bool ReadKeys(const std::string& json, std::vector<SortKey>& keys) {
  rapidjson::Document doc;
  doc.Parse(json.data(), json.size());
  if (doc.HasParseError() || !doc.IsArray()) return false;
  for (const auto& item : doc.GetArray()) {
    if (!item.IsObject()) return false;
    const auto field = item.FindMember("field"), sort = item.FindMember("sort");
    if (field == item.MemberEnd() || !field->value.IsString()) return false;
    std::string direction = sort != item.MemberEnd() && sort->value.IsString() ? sort->value.GetString() : "asc";
    std::transform(direction.begin(), direction.end(), direction.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Anything but "desc" ascends, including a missing or unknown direction.
    keys.push_back({field->value.GetString(), direction == "desc"});
  }
  return true;
}

// Null stands for both an absent field and a JSON null, so Compare treats them alike.
const std::string* ValueOf(const StoredRow& row, const std::string& field) {
  for (const auto& [name, json] : row)
    if (name == field) return json == "null" ? nullptr : &json;
  return nullptr;
}

// Negative, zero or positive as a sorts before, with or after b (ascending).
int Compare(const std::string* a, const std::string* b) {
  // With only b present this gives 0 - 1 = -1, so a sorts first; with both missing it gives 0 and
  // the next key decides.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  rapidjson::Document da, db;
  da.Parse(a->data(), a->size());
  db.Parse(b->data(), b->size());
  // Compared as numbers, 9 comes before 10; as JSON text "10" would come first.
  if (!da.HasParseError() && !db.HasParseError() && da.IsNumber() && db.IsNumber()) {
    const double x = da.GetDouble(), y = db.GetDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Texts without their quotes; anything else (dates in their wire form) by its JSON.
  if (a->starts_with('"') && b->starts_with('"')) return JsonText(*a).compare(JsonText(*b));
  return a->compare(*b);
}

}  // namespace

void SortRows(const RequestRecord& request, std::vector<StoredRow>& rows) {
  const std::string* sort = Param(request, "sort");
  std::vector<SortKey> keys;
  if (!sort || !ReadKeys(*sort, keys) || keys.empty()) return;
  std::stable_sort(rows.begin(), rows.end(), [&](const StoredRow& a, const StoredRow& b) {
    for (const SortKey& key : keys) {
      const int order = Compare(ValueOf(a, key.field), ValueOf(b, key.field));
      // Descending turns the whole order round, so rows without a value then come last.
      if (order != 0) return key.descending ? order > 0 : order < 0;
    }
    return false;
  });
}

}  // namespace velmoran::testserver
