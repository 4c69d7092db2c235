/*
 * Parses floating-point text and wraps the non-throwing parsers in conversions that raise
 * EConvertError quoting the rejected text.
 */
#include "common/serialization/number_text.h"

#include <limits>

#include "common/serialization/json_text.h"
#include "platform/exception.h"

namespace velmoran {

bool TNumberText::ParseDouble(std::string_view text, double& value) const noexcept {
  text = Trim(text);
  if (text == "NAN" || text == "NaN") {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (text == "INF" || text == "+INF") {
    value = std::numeric_limits<double>::infinity();
    return true;
  }
  if (text == "-INF") {
    value = -std::numeric_limits<double>::infinity();
    return true;
  }
  // from_chars accepts no leading plus sign, so it is removed here; a lone "+" then counts as
  // empty and fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The number must use up the whole text: "1.5x" stops at the "x" and is refused, as is a value
  // out of range.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

int64_t TNumberText::ToInt64(std::string_view text) const {
  int64_t v = 0;
  if (!ParseInteger(text, v)) NotAnInteger(text);
  return v;
}

uint64_t TNumberText::ToUInt64(std::string_view text) const {
  uint64_t v = 0;
  if (!ParseInteger(text, v)) NotAnInteger(text);
  return v;
}

int64_t TNumberText::ToCheckedInteger(std::string_view text, int64_t lo, int64_t hi) const {
  const int64_t v = ToInt64(text);
  // Both bounds are included. With 0 and 255, the text "256" raises the same error as text that is
  // no number.
  if (v < lo || v > hi) NotAnInteger(text);
  return v;
}

double TNumberText::ToDouble(std::string_view text) const {
  double v = 0;
  if (!ParseDouble(text, v)) throw EConvertError(QuoteForError(text) + " is not a valid floating point value");
  return v;
}

void TNumberText::NotAnInteger(std::string_view text) {
  throw EConvertError(QuoteForError(text) + " is not a valid integer value");
}

}  // namespace velmoran
