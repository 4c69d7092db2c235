// JSON values as the test server's stores keep them: compact text. For the server's own
// units only (it brings RapidJSON along).
#pragma once

#include "platform/rapidjson_hook.h"
#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace velmoran::testserver {

// The value as compact JSON text.
std::string CompactJson(const rapidjson::Value& value);
// The text of a JSON text value; empty for any other value and for text that is no JSON.
std::string JsonText(std::string_view json);

}  // namespace velmoran::testserver
