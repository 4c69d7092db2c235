/*
 * Checks names against the ASCII identifier rule and fills placeholders in script text.
 */
#include "client/binding/js_text.h"

namespace velmoran {

namespace {

bool IsIdentifierStart(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}

}  // namespace

bool IsJsIdentifier(std::string_view name) noexcept {
  if (name.empty() || !IsIdentifierStart(name[0])) return false;
  for (const char c : name)
    if (!IsIdentifierStart(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

std::string ReplacePlaceholder(std::string text, std::string_view placeholder, std::string_view value) {
  if (placeholder.empty()) return text;
  // Searching on past the inserted value ends the loop even when the value contains the
  // placeholder: "x" replaced by "xx" turns "axb" into "axxb".
  for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
  return text;
}

}  // namespace velmoran
