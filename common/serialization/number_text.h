// Reading numbers from the text of the JSON and XML forms: integers of any width (checked,
// never cut), floating-point values with the "NAN"/"INF" words, and the errors the forms
// raise for text that is not a number. The forms differ only in which blanks may stand
// around a number.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace velmoran {

enum class TNumberBlanks : uint8_t { SpacesAndTabs, AlsoLineBreaks };

class TNumberText {
public:
  explicit constexpr TNumberText(TNumberBlanks blanks) noexcept : fBlanks(blanks) {}

  std::string_view Trim(std::string_view s) const noexcept {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
  }

  // The whole (trimmed) text as an integer of T's range; a leading "+" is allowed.
  template <class T>
  bool ParseInteger(std::string_view text, T& value) const noexcept {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
  }
  // Also "NAN", "NaN", "INF", "+INF" and "-INF".
  bool ParseDouble(std::string_view text, double& value) const noexcept;

  // As the parsers; raise EConvertError naming the text when it is no such number.
  int64_t ToInt64(std::string_view text) const;
  uint64_t ToUInt64(std::string_view text) const;
  int64_t ToCheckedInteger(std::string_view text, int64_t lo, int64_t hi) const;
  double ToDouble(std::string_view text) const;

  // EConvertError "<text> is not a valid integer value".
  [[noreturn]] static void NotAnInteger(std::string_view text);

private:
  bool IsBlank(char c) const noexcept {
    return c == ' ' || c == '\t' || (fBlanks == TNumberBlanks::AlsoLineBreaks && (c == '\r' || c == '\n'));
  }

  TNumberBlanks fBlanks;
};

}  // namespace velmoran
