/*
 * Turns a list of names into bracketed text and back. Both directions rest on SplitBracketedList,
 * which keeps empty names: the reader raises on them, and the writer splits its own output again
 * to prove that each name comes back unchanged.
 */
#include "client/application/packages/bracketed_list.h"

#include <string>

namespace velmoran {

namespace {

// The cast keeps bytes from 0x80 up, such as those of UTF-8 letters, from counting as blanks where
// char is signed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool NeedsQuotes(const std::string& name) {
  for (char c : name)
    if (IsBlank(c) || c == ',' || c == '"') return true;
  return false;
}

// The names as the text lists them, empty ones included.
std::vector<std::string> SplitBracketedList(std::string_view text) {
  // Brackets at the ends are stripped in any number and before quotes are looked at, so [a,b]]
  // gives a and b.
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
          // Inside quotes a doubled quote stands for one: "a""b" gives a"b.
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
      // A comma as the last character stands for one more name, an empty one, so "a," gives two
      // names.
      if (p + 1 == n) names.emplace_back();
      ++p;
      while (p < n && IsBlank(text[p])) ++p;
    }
  }
  return names;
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
  // A name the reader would take apart, shorten or drop (an empty one, one that begins or
  // ends the list with a bracket) is refused rather than written as another name.
  const std::vector<std::string> back = SplitBracketedList(out);
  // For example, the single name a[ is written as [a[], which splits to a, so it is refused.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].empty() || i >= back.size() || back[i] != names[i] || (i + 1 == names.size() && back.size() > i + 1))
      throw Exception("The name \"" + names[i] +
                      "\" cannot be written to a name list: it would read back otherwise.");
  return out;
}

std::vector<std::string> ReadBracketedList(std::string_view text) {
  std::vector<std::string> names = SplitBracketedList(text);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].empty())
      throw EEmptyListName("The name list holds an empty name (name " + std::to_string(i + 1) + ").");
  return names;
}

}  // namespace velmoran
