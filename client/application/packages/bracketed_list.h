// The bracketed name lists of a package folder ("classes.json", "apps.json"): "[", the names
// separated by "," and "]", with no blanks added. A name is written in double quotes (an
// inner double quote doubled) only when it holds a blank or control character, a comma or
// a double quote.
//
// Reading takes off "[" and "]" (and the blanks and line breaks around them) at both ends,
// then splits the rest at commas and at blanks and control characters outside double
// quotes, taking the quotes off; so a JSON array of plain strings reads as well. Two commas
// in a row, or a comma at the end, give an empty name, which the package refuses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

std::string WriteBracketedList(const std::vector<std::string>& names);
std::vector<std::string> ReadBracketedList(std::string_view text);

}  // namespace velmoran
