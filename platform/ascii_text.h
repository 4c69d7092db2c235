// Case rules for names: only the ASCII letters A to Z are folded, whatever the locale.
// Unicode case rules, where a format needs them, live in common/string_helpers.h.
#pragma once

#include <string>
#include <string_view>

namespace velmoran {

constexpr char AsciiLower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

constexpr char AsciiUpper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

inline std::string AsciiLowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

// Compares two names without regard to the case of the ASCII letters.
inline bool AsciiSameText(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

inline bool AsciiStartsWithText(std::string_view s, std::string_view prefix) noexcept {
  return s.size() >= prefix.size() && AsciiSameText(s.substr(0, prefix.size()), prefix);
}

}  // namespace velmoran
