#include "client/application/packages/bracketed_list.h"

namespace velmoran {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool NeedsQuotes(const std::string& name) {
  for (char c : name)
    if (IsBlank(c) || c == ',' || c == '"') return true;
  return false;
}

}  // namespace

std::string WriteBracketedList(const std::vector<std::string>& names) {
  std::string out = "[";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ',';
    const std::string& name = names[i];
    if (!NeedsQuotes(name)) {
      out += name;
      continue;
    }
    out += '"';
    for (char c : name) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += ']';
  return out;
}

std::vector<std::string> ReadBracketedList(std::string_view text) {
  const auto isEdge = [](char c) { return c == '[' || c == ']' || IsBlank(c); };
  while (!text.empty() && isEdge(text.front())) text.remove_prefix(1);
  while (!text.empty() && isEdge(text.back())) text.remove_suffix(1);
  std::vector<std::string> names;
  size_t p = 0;
  const size_t n = text.size();
  while (p < n) {
    std::string name;
    if (text[p] == '"') {
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          if (p + 1 < n && text[p + 1] == '"') {
            name += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        name += text[p++];
      }
    } else {
      while (p < n && !IsBlank(text[p]) && text[p] != ',') name += text[p++];
    }
    names.push_back(std::move(name));
    while (p < n && IsBlank(text[p])) ++p;
    if (p < n && text[p] == ',') {
      if (p + 1 == n) names.emplace_back();
      ++p;
      while (p < n && IsBlank(text[p])) ++p;
    }
  }
  return names;
}

}  // namespace velmoran
