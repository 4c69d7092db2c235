#include "testserver/request_params.h"

#include "testserver/json_values.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

const std::string* Param(const RequestRecord& request, const std::string& name) {
  for (const auto& p : request.params)
    if (p.name == name) return &p.value;
  return nullptr;
}

std::string TextParam(const RequestRecord& request, const std::string& name) {
  const std::string* value = Param(request, name);
  return value ? JsonText(*value) : std::string();
}

StoredRow FieldsParam(const RequestRecord& request, const std::string& name) {
  StoredRow row;
  const std::string* value = Param(request, name);
  if (!value) return row;
  rapidjson::Document doc;
  doc.Parse(value->data(), value->size());
  if (doc.HasParseError() || !doc.IsArray()) return row;
  for (const auto& item : doc.GetArray()) {
    if (!item.IsObject() || !item.HasMember("name") || !item["name"].IsString()) continue;
    row.emplace_back(item["name"].GetString(), item.HasMember("value") ? CompactJson(item["value"]) : "null");
  }
  return row;
}

}  // namespace velmoran::testserver
