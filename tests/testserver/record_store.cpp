#include "testserver/record_store.h"

#include <functional>
#include <optional>

#include "testserver/json_values.h"  // RapidJSON with its hook
#include "testserver/request_params.h"
#include "testserver/row_order.h"
#include "testserver/test_server.h"
#include "testserver/transaction_store.h"

namespace velmoran::testserver {

std::string RowField(const StoredRow& row, const std::string& name) {
  for (const auto& [field, json] : row)
    if (field == name) return json;
  return {};
}

namespace {

void Merge(StoredRow& row, const StoredRow& fields) {
  for (const auto& [name, value] : fields) {
    bool found = false;
    for (auto& field : row)
      if (field.first == name) {
        field.second = value;
        found = true;
      }
    if (!found) row.emplace_back(name, value);
  }
}

// Marks a field name of the equalities whose item is a "like" pattern.
constexpr const char kLikeMarker[] = "\x01like:";
// Marks a field name of the equalities whose item asks for no value ("null": missing, null or
// empty).
constexpr const char kNullMarker[] = "\x01null:";

// The equalities of a read's "condition": each item names a field (a class name and "." before
// it are left out) and one value, with the operator "equal" (or none, or "like") and the bind
// "and" (or none), and "null" items (the field has no value), as field -> value as compact
// JSON. Nothing when there is no condition or it holds an item of any other form.
// Adds the equalities of a condition's items to `out`: each "field equals one value" item,
// and the items of brackets, all joined by "and". False for any other condition.
bool AddEqualities(const rapidjson::Value& items, StoredRow& out) {
  if (!items.IsArray()) return false;
  for (const auto& item : items.GetArray()) {
    if (!item.IsObject()) return false;
    const auto field = item.FindMember("field"), params = item.FindMember("params");
    const auto op = item.FindMember("operator"), bind = item.FindMember("bind");
    if (bind != item.MemberEnd() && !(bind->value.IsString() && std::string_view(bind->value.GetString()) == "and"))
      return false;
    const std::string_view opText =
        op != item.MemberEnd() && op->value.IsString() ? std::string_view(op->value.GetString()) : "equal";
    if (op != item.MemberEnd() && !op->value.IsString()) return false;
    if (opText == "(") {
      const auto sub = item.FindMember("subCondition");
      if (sub == item.MemberEnd() || !AddEqualities(sub->value, out)) return false;
      continue;
    }
    if (opText == "null" && field != item.MemberEnd() && field->value.IsString()) {
      std::string name = field->value.GetString();
      if (const size_t dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);
      out.emplace_back(kNullMarker + name, std::string());
      continue;
    }
    if ((opText != "equal" && opText != "like") || field == item.MemberEnd() || !field->value.IsString() ||
        params == item.MemberEnd() || !params->value.IsArray() || params->value.Size() != 1 ||
        !params->value[0].IsObject() || !params->value[0].HasMember("value"))
      return false;
    // A field qualified by its class ("OrderItem.ORDER_ID") names the row's field after the dot;
    // a "like" item keeps its pattern behind the field name's marker.
    std::string name = field->value.GetString();
    if (const size_t dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);
    out.emplace_back(std::string(opText == "like" ? kLikeMarker : "") + name, CompactJson(params->value[0]["value"]));
  }
  return true;
}

std::optional<StoredRow> Equalities(const RequestRecord& request) {
  const std::string* condition = Param(request, "condition");
  if (!condition) return std::nullopt;
  rapidjson::Document doc;
  doc.Parse(condition->data(), condition->size());
  StoredRow equalities;
  if (doc.HasParseError() || !AddEqualities(doc, equalities)) return std::nullopt;
  return equalities;
}

// Whether the stored value (compact JSON) is a text matching the pattern (compact JSON of a
// text): "%" stands for any run of characters, "_" for one; no escapes.
bool LikeMatches(const std::string& value, const std::string& pattern) {
  if (value.size() < 2 || pattern.size() < 2 || value.front() != '"' || pattern.front() != '"') return false;
  const std::string text = value.substr(1, value.size() - 2), like = pattern.substr(1, pattern.size() - 2);
  const std::function<bool(size_t, size_t)> match = [&](size_t t, size_t p) -> bool {
    if (p == like.size()) return t == text.size();
    if (like[p] == '%') return match(t, p + 1) || (t < text.size() && match(t + 1, p));
    return t < text.size() && (like[p] == '_' || like[p] == text[t]) && match(t + 1, p + 1);
  };
  return match(0, 0);
}

bool Matches(const StoredRow& row, const StoredRow& equalities) {
  for (const auto& [key, value] : equalities) {
    if (key.starts_with(kNullMarker)) {
      const std::string name = key.substr(std::string(kNullMarker).size());
      for (const auto& field : row)
        if (field.first == name && field.second != "null" && field.second != "\"\"") return false;
      continue;
    }
    const bool like = key.starts_with(kLikeMarker);
    const std::string name = like ? key.substr(std::string(kLikeMarker).size()) : key;
    bool found = false;
    for (const auto& field : row)
      found = found || (field.first == name && (like ? LikeMatches(field.second, value) : field.second == value));
    if (!found) return false;
  }
  return true;
}

}  // namespace

bool RecordStore::IsRecordPath(const std::string& path) {
  return path == "/record/add" || path == "/record/edit" || path == "/record/delete" || path == "/record/get" ||
         path == "/record/read";
}

bool RecordStore::Serves(const RequestRecord& request) const { return IsRecordPath(request.path); }

StoreAnswer RecordStore::Answer(const RequestRecord& request, const StoreContext&) { return AnswerWith(request, {}); }

StoreAnswer RecordStore::AnswerWith(const RequestRecord& request, const RowView& view) {
  if (auto refused = CheckTransaction(request.tid)) return *refused;
  if (request.path == "/record/get" || request.path == "/record/read") return Read(request, view);
  const char right = request.path == "/record/add" ? 'c' : request.path == "/record/edit" ? 'w' : 'd';
  return Change(right, TextParam(request, "CLS"), TextParam(request, "ID"), FieldsParam(request, "fields"),
                request.tid);
}

StoreAnswer RecordStore::Change(char right, const std::string& cls, const std::string& id, const StoredRow& fields,
                                int64_t tid) {
  if (auto refused = CheckTransaction(tid)) return *refused;
  const auto rights = fRights.find(cls);
  if (rights != fRights.end() && rights->second.find(right) == std::string::npos)
    return StoreError(std::string("You do not have '") + right + "' right granted on " + cls);
  Table& table = fClasses[cls];
  auto it = table.find(id);
  std::optional<StoredRow> before;
  if (it != table.end()) before = it->second;
  if (right == 'c') {
    if (before) return StoreError("Record " + id + " of " + cls + " exists");
    StoredRow row{{"ID", TestServer::Quote(id)}};
    Merge(row, fields);
    table[id] = std::move(row);
  } else {
    if (!before) return StoreError("Record " + id + " of " + cls + " does not exist");
    if (right == 'w')
      Merge(it->second, fields);
    else
      table.erase(it);
  }
  fTransactions.OnRollback(tid, [this, cls, id, before = std::move(before)] {
    if (before)
      fClasses[cls][id] = *before;
    else
      fClasses[cls].erase(id);
  });
  return {};
}

std::optional<StoreAnswer> RecordStore::CheckTransaction(int64_t tid) const { return fTransactions.Check(tid); }

void RecordStore::OnRollback(int64_t tid, std::function<void()> undo) {
  fTransactions.OnRollback(tid, std::move(undo));
}

StoreAnswer RecordStore::Read(const RequestRecord& request, const RowView& view) {
  const std::string cls = TextParam(request, "CLS");
  std::vector<StoredRow> rows;
  if (request.path == "/record/get") {
    if (auto row = Record(cls, TextParam(request, "ID"))) rows.push_back(std::move(*row));
  } else {
    rows = Rows(cls);
    if (const auto equalities = Equalities(request))
      std::erase_if(rows, [&](const StoredRow& row) { return !Matches(row, *equalities); });
    SortRows(request, rows);
  }
  if (view) {
    for (auto& row : rows) row = view(row);
    std::erase_if(rows, [](const StoredRow& row) { return row.empty(); });
  }
  StoreAnswer answer;
  if (request.path == "/record/get") {
    answer.frames.push_back(Encode(rows));
    return answer;
  }
  // The working rows, then with the archive the rows of each archive storage in name order,
  // one frame each; a read from a named archive storage answers only its rows.
  std::map<std::string, std::vector<StoredRow>> byStorage;
  for (StoredRow& row : rows) byStorage[RowStorage(row)].push_back(std::move(row));
  const std::string storage = TextParam(request, "storage");
  if (!storage.empty() && byStorage.count(storage)) {
    answer.frames.push_back(Encode(byStorage[storage]));
    return answer;
  }
  answer.frames.push_back(Encode(byStorage[""]));
  const std::string* archive = Param(request, "includeArchive");
  if (storage.empty() && archive && *archive == "true")
    for (const auto& [name, stored] : byStorage)
      if (!name.empty()) answer.frames.push_back(Encode(stored));
  return answer;
}

std::string RowStorage(const StoredRow& row) {
  const std::string json = RowField(row, kRowStorage);
  return json.empty() ? std::string() : JsonText(json);
}

std::string RecordStore::Encode(const std::vector<StoredRow>& rows) const {
  return fEncoder ? fEncoder(rows) : std::string();
}

std::optional<StoredRow> RecordStore::Record(const std::string& cls, const std::string& id) const {
  const auto table = fClasses.find(cls);
  if (table == fClasses.end()) return std::nullopt;
  const auto it = table->second.find(id);
  if (it == table->second.end()) return std::nullopt;
  return it->second;
}

std::vector<StoredRow> RecordStore::Rows(const std::string& cls) const {
  std::vector<StoredRow> rows;
  const auto table = fClasses.find(cls);
  if (table != fClasses.end())
    for (const auto& [id, row] : table->second) rows.push_back(row);
  return rows;
}

bool RecordStore::SetField(const std::string& cls, const std::string& id, const std::string& name, std::string json) {
  const auto table = fClasses.find(cls);
  if (table == fClasses.end()) return false;
  const auto it = table->second.find(id);
  if (it == table->second.end()) return false;
  Merge(it->second, {{name, std::move(json)}});
  return true;
}

void RecordStore::Put(const std::string& cls, StoredRow row) {
  std::string id;
  for (const auto& [name, value] : row)
    if (name == "ID" && value.size() >= 2) id = value.substr(1, value.size() - 2);
  fClasses[cls][id] = std::move(row);
}

}  // namespace velmoran::testserver
