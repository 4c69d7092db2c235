/*
 * Turns RapidJSON values into compact text and reads a JSON text back, passing lengths along
 * throughout so that a text with a zero byte inside is not cut short.
 */
#include "testserver/json_values.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace velmoran::testserver {

std::string CompactJson(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string JsonText(std::string_view json) {
  rapidjson::Document doc;
  doc.Parse(json.data(), json.size());
  return !doc.HasParseError() && doc.IsString() ? std::string(doc.GetString(), doc.GetStringLength()) : std::string();
}

}  // namespace velmoran::testserver
