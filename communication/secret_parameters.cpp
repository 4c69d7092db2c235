/*
 * Masks secrets by parsing the JSON and writing it out again, with MaskSecretValue asked about the
 * members on the way; IsSecretParameterName decides by name alone.
 */
#include "communication/secret_parameters.h"

#include "common/serialization/json_text.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// The quotes belong to the text because it replaces the value as raw JSON.
constexpr std::string_view kMasked = "\"***\"";

std::string_view MaskSecretValue(const TJsonNode& object, const TJsonNode& member) {
  if (member.NameView() != "value") return {};
  // The name is looked up in the object, so it may stand before or after the value.
  const TJsonNode* name = object.Member("name");
  return name && name->Kind == TJsonNode::jString && IsSecretParameterName(name->TextView()) ? kMasked
                                                                                              : std::string_view();
}

}  // namespace

bool IsSecretParameterName(std::string_view name) {
  const std::string lower = AsciiLowerCase(name);
  for (std::string_view part : {"pwd", "pass", "token", "secret"})
    if (lower.find(part) != std::string::npos) return true;
  // Compared whole, since a search for "sid" would also hit "inside".
  return lower == "sid";
}

std::string MaskSecretParameters(std::string_view json) {
  TJsonDocument document;
  try {
    document.Parse(json);
  } catch (const Exception&) {
    return {};
  }
  std::string out;
  out.reserve(json.size());
  AppendNodeJson(out, *document.Root(), &MaskSecretValue);
  return out;
}

}  // namespace velmoran
