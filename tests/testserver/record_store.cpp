#include "testserver/record_store.h"

#include "platform/rapidjson_hook.h"
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "testserver/request_params.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

// The name/value pairs of a parameter list sent as an object.
StoredRow Fields(const RequestRecord& request) {
  StoredRow row;
  const std::string* value = Param(request, "fields");
  if (!value) return row;
  rapidjson::Document doc;
  doc.Parse(value->data(), value->size());
  if (doc.HasParseError() || !doc.IsArray()) return row;
  for (const auto& item : doc.GetArray()) {
    if (!item.IsObject() || !item.HasMember("name") || !item["name"].IsString()) continue;
    std::string json = "null";
    if (item.HasMember("value")) {
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      item["value"].Accept(writer);
      json.assign(buffer.GetString(), buffer.GetSize());
    }
    row.emplace_back(item["name"].GetString(), std::move(json));
  }
  return row;
}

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

StoreAnswer Error(std::string message) {
  StoreAnswer answer;
  answer.error = true;
  answer.message = std::move(message);
  return answer;
}

}  // namespace

bool RecordStore::Serves(const std::string& path) {
  return path == "/transaction/start" || path == "/transaction/commit" || path == "/transaction/rollback" ||
         path == "/record/add" || path == "/record/edit" || path == "/record/delete" || path == "/record/get" ||
         path == "/record/read";
}

StoreAnswer RecordStore::Answer(const RequestRecord& request) {
  if (request.path.rfind("/transaction/", 0) == 0) return Transaction(request);
  if (request.tid != 0 && !fOpen.count(request.tid))
    return Error("Transaction " + std::to_string(request.tid) + " is not open");
  if (request.path == "/record/get" || request.path == "/record/read") return Read(request);
  return Change(request);
}

StoreAnswer RecordStore::Transaction(const RequestRecord& request) {
  StoreAnswer answer;
  if (request.path == "/transaction/start") {
    const int64_t id = ++fLastTransactionID;
    fOpen[id];
    fLog.push_back("start " + std::to_string(id));
    answer.results = TestServer::Result("transactionId", std::to_string(id));
    return answer;
  }
  const bool commit = request.path == "/transaction/commit";
  auto open = fOpen.find(request.tid);
  if (open == fOpen.end()) return Error("Transaction " + std::to_string(request.tid) + " is not open");
  if (!commit) {
    for (auto undo = open->second.rbegin(); undo != open->second.rend(); ++undo) {
      if (undo->before)
        fClasses[undo->cls][undo->id] = *undo->before;
      else
        fClasses[undo->cls].erase(undo->id);
    }
  }
  fOpen.erase(open);
  fLog.push_back(std::string(commit ? "commit " : "rollback ") + std::to_string(request.tid));
  return answer;
}

StoreAnswer RecordStore::Change(const RequestRecord& request) {
  const std::string cls = TextParam(request, "CLS");
  const std::string id = TextParam(request, "ID");
  const char right = request.path == "/record/add" ? 'c' : request.path == "/record/edit" ? 'w' : 'd';
  const auto rights = fRights.find(cls);
  if (rights != fRights.end() && rights->second.find(right) == std::string::npos)
    return Error(std::string("You do not have '") + right + "' right granted on " + cls);
  Table& table = fClasses[cls];
  auto it = table.find(id);
  std::optional<StoredRow> before;
  if (it != table.end()) before = it->second;
  if (request.path == "/record/add") {
    if (before) return Error("Record " + id + " of " + cls + " exists");
    StoredRow row{{"ID", "\"" + id + "\""}};
    Merge(row, Fields(request));
    table[id] = std::move(row);
  } else {
    if (!before) return Error("Record " + id + " of " + cls + " does not exist");
    if (request.path == "/record/edit")
      Merge(it->second, Fields(request));
    else
      table.erase(it);
  }
  if (request.tid != 0) fOpen[request.tid].push_back({cls, id, std::move(before)});
  return {};
}

StoreAnswer RecordStore::Read(const RequestRecord& request) {
  const std::string cls = TextParam(request, "CLS");
  std::vector<StoredRow> rows;
  const auto table = fClasses.find(cls);
  if (table != fClasses.end()) {
    if (request.path == "/record/get") {
      const auto it = table->second.find(TextParam(request, "ID"));
      if (it != table->second.end()) rows.push_back(it->second);
    } else {
      for (const auto& [id, row] : table->second) rows.push_back(row);
    }
  }
  StoreAnswer answer;
  answer.frames.push_back(Encode(rows));
  return answer;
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

void RecordStore::Put(const std::string& cls, StoredRow row) {
  std::string id;
  for (const auto& [name, value] : row)
    if (name == "ID" && value.size() >= 2) id = value.substr(1, value.size() - 2);
  fClasses[cls][id] = std::move(row);
}

}  // namespace velmoran::testserver
