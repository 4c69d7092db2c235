#include "client/binding/debugger/devtools_local_answers.h"

#include <exception>

#include "common/serialization/json_text.h"

namespace velmoran {

namespace {

// Enabled at once: the program has neither Node.js's process notifications nor workers.
constexpr std::string_view kEmptyResultMethods[] = {"NodeRuntime.enable", "NodeWorker.enable"};

}  // namespace

std::optional<std::string> LocalDevToolsAnswer(std::string_view message) {
  // Cheap refusal of the usual traffic before anything is parsed.
  if (message.find("Node") == std::string_view::npos) return std::nullopt;
  TJsonDocument document;
  try {
    document.Parse(message);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const TJsonNode* root = document.Root();
  if (!root || root->Kind != TJsonNode::jObject) return std::nullopt;
  const TJsonNode* method = root->Member("method");
  const TJsonNode* id = root->Member("id");
  if (!method || method->Kind != TJsonNode::jString || !id || id->Kind != TJsonNode::jNumber) return std::nullopt;
  for (std::string_view known : kEmptyResultMethods)
    if (method->TextView() == known) return "{\"id\":" + std::string(id->TextView()) + ",\"result\":{}}";
  return std::nullopt;
}

}  // namespace velmoran
