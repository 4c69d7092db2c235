#include "testserver/request_params.h"

#include "platform/rapidjson_hook.h"
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "testserver/test_server.h"

namespace velmoran::testserver {

const std::string* Param(const RequestRecord& request, const std::string& name) {
  for (const auto& p : request.params)
    if (p.name == name) return &p.value;
  return nullptr;
}

// A text parameter's value; empty when absent or not a text.
std::string TextParam(const RequestRecord& request, const std::string& name) {
  const std::string* value = Param(request, name);
  if (!value) return {};
  rapidjson::Document doc;
  doc.Parse(value->data(), value->size());
  return !doc.HasParseError() && doc.IsString() ? std::string(doc.GetString(), doc.GetStringLength()) : std::string();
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

}  // namespace velmoran::testserver
