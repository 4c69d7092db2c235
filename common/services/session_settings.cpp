/*
 * Keeps the settings in a vector of pairs, searched from the front by exact name. Names stay
 * unique because SetValue appends only after Find has missed.
 */
#include "common/services/session_settings.h"

namespace velmoran {

TSessionSettings::TData::iterator TSessionSettings::Find(const std::string& ident) {
  for (auto it = fData.begin(); it != fData.end(); ++it)
    if (it->first == ident) return it;
  return fData.end();
}

void TSessionSettings::SetValue(const std::string& ident, const Variant& value) {
  if (auto it = Find(ident); it != fData.end())
    it->second = value;
  else
    fData.emplace_back(ident, value);
}

void TSessionSettings::DeleteValue(const std::string& ident) {
  // Erasing keeps the order of the rest; a name set again later goes to the end.
  if (auto it = Find(ident); it != fData.end()) fData.erase(it);
}

std::vector<std::string> TSessionSettings::Identifiers() {
  std::vector<std::string> names;
  names.reserve(fData.size());
  for (const auto& [name, value] : fData) names.push_back(name);
  return names;
}

Variant TSessionSettings::ValueDefault(const std::string& ident, const Variant& defaultValue) {
  auto it = Find(ident);
  // The default is returned without being stored.
  return it != fData.end() ? it->second : defaultValue;
}

}  // namespace velmoran
