/*
 * Looks up a request's parameters and turns their JSON into texts, rows or bytes. The other
 * readers go through Param and parse what it finds; a missing or malformed value gives an empty
 * result, except in BytesParam, which tells the two apart.
 */
#include "testserver/request_params.h"

#include "testserver/json_values.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

const std::string* Param(const RequestRecord& request, const std::string& name) {
  // The first parameter of that name wins; the pointer leads into the request and lives no longer
  // than it.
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
    // A faulty item is skipped and the others still count; an item without "value" becomes null.
    if (!item.IsObject() || !item.HasMember("name") || !item["name"].IsString()) continue;
    row.emplace_back(item["name"].GetString(), item.HasMember("value") ? CompactJson(item["value"]) : "null");
  }
  return row;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool BytesParam(const RequestRecord& request, const char* name, std::optional<std::string>& bytes) {
  // Cleared first, so a caller that reuses the variable never sees earlier bytes, not even after a
  // false.
  bytes.reset();
  const std::string* json = Param(request, name);
  if (!json || json->empty()) return true;
  rapidjson::Document doc;
  doc.Parse(json->data(), json->size());
  if (doc.HasParseError()) return false;
  if (doc.IsNull()) return true;
  if (doc.IsString()) {
    bytes.emplace(doc.GetString(), doc.GetStringLength());
    return true;
  }
  if (!doc.IsObject()) return false;
  const rapidjson::Value& root = doc;
  const auto kind = root.FindMember("kind"), type = root.FindMember("type"), value = root.FindMember("value");
  if (kind == root.MemberEnd() || !kind->value.IsString() || std::string_view(kind->value.GetString()) != "array" ||
      type == root.MemberEnd() || !type->value.IsString() || std::string_view(type->value.GetString()) != "byte" ||
      value == root.MemberEnd() || !value->value.IsString())
    return false;
  // Two digits make one byte, so an odd count is refused before hex[i + 1] could run past the end.
  const std::string_view hex(value->value.GetString(), value->value.GetStringLength());
  if (hex.size() % 2 != 0) return false;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    // High digit first: "4a" gives 4 * 16 + 10 = 74.
    out += static_cast<char>(high * 16 + low);
  }
  // Handed over only once every digit has been read, so a bad one leaves no partial bytes.
  bytes = std::move(out);
  return true;
}

}  // namespace velmoran::testserver
