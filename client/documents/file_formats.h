// File formats and file types as signers, converters and viewers name them: "pdf", ".pdf"
// and "PDF" are the same format.
#pragma once

#include <string>

namespace velmoran {

// The text without its leading "." characters.
std::string WithoutLeadingDots(const std::string& text);
// Whether two formats or file types name the same one (leading "." and case ignored).
bool SameFormat(const std::string& a, const std::string& b);

}  // namespace velmoran
