// Helpers of the script generators: the names that generated code writes as identifiers,
// and the placeholders of the generators' fixed templates.
#pragma once

#include <string>
#include <string_view>

namespace velmoran {

// True for an ASCII script identifier: a letter, "_" or "$", then letters, digits, "_" and
// "$" ("^[A-Za-z_$][A-Za-z0-9_$]*$"). A name that passes can stand in code as it is.
bool IsJsIdentifier(std::string_view name) noexcept;

// Replaces every occurrence of the placeholder (case-sensitive), left to right; the inserted
// values are not searched again.
std::string ReplacePlaceholder(std::string text, std::string_view placeholder, std::string_view value);

}  // namespace velmoran
