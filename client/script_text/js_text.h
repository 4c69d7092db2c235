// Helpers of the script generators: the names that generated code writes as identifiers,
// names quoted into string literals, and the placeholders of the generators' fixed
// templates.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmoran {

// True for an ASCII script identifier: a letter, "_" or "$", then letters, digits, "_" and
// "$" ("^[A-Za-z_$][A-Za-z0-9_$]*$"). A name that passes can stand in code as it is.
bool IsScriptIdentifier(std::string_view text) noexcept;

// The text as a double-quoted script string literal (quotes included); every character
// that could end or change the literal is escaped.
std::string JsStringLiteral(std::string_view text);

// The text with every {NAME} whose name is one of the values' keys replaced by its value,
// in one pass from left to right (an inserted value is never looked at again); any other
// brace stays as it is.
std::string ExpandPlaceholders(std::string_view text,
                               const std::vector<std::pair<std::string_view, std::string_view>>& values);

}  // namespace velmoran
