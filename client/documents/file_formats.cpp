/*
 * Compares format names without leading dots or ASCII case, so "..PDF" equals "pdf".
 */
#include "client/documents/file_formats.h"

#include "platform/ascii_text.h"

namespace velmoran {

std::string WithoutLeadingDots(const std::string& text) {
  const size_t first = text.find_first_not_of('.');
  // Text of dots alone becomes empty, like empty text.
  return first == std::string::npos ? std::string() : text.substr(first);
}

bool SameFormat(const std::string& a, const std::string& b) {
  return AsciiSameText(WithoutLeadingDots(a), WithoutLeadingDots(b));
}

}  // namespace velmoran
