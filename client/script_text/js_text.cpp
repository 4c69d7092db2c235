/*
 * Tests names, quotes text and fills templates for generated scripts; the functions keep no state
 * and do not call each other.
 */
#include "client/script_text/js_text.h"

#include <algorithm>

#include "common/serialization/json_text.h"

namespace velmoran {

bool IsScriptIdentifier(std::string_view text) noexcept {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
    // A digit passes from the second character on: "a1" is accepted, "1a" is not.
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

std::string JsStringLiteral(std::string_view text) {
  std::string out;
  AppendJsonString(out, text, false);  // a JSON string is a script string literal
  return out;
}

std::string ExpandPlaceholders(std::string_view text,
                               const std::vector<std::pair<std::string_view, std::string_view>>& values) {
  std::string out;
  out.reserve(text.size() * 2);
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    out.append(text, i, open - i);
    i = open + 1;
    const size_t close = text.find('}', i);
    // An unclosed brace is looked up as an empty key, so the values must not contain one.
    const std::string_view key = close == std::string_view::npos ? std::string_view() : text.substr(i, close - i);
    const auto hit = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == key; });
    if (hit != values.end()) {
      out.append(hit->second);
      i = close + 1;
    } else {
      // The scan goes on right behind this brace, so a placeholder inside a failed one is still
      // found: with a key A, "{x{A}" gives "{x" and A's value.
      out.push_back('{');
    }
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

}  // namespace velmoran
