#include "testserver/request_params.h"

#include "platform/rapidjson_hook.h"
#include <rapidjson/document.h>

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

}  // namespace velmoran::testserver
