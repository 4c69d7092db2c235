// The bracketed name lists of a package folder ("classes.json", "apps.json"): "[", the names
// separated by "," and "]", with no blanks added. A name is written in double quotes (an
// inner double quote doubled) only when it holds a blank or control character, a comma or
// a double quote.
//
// Reading takes off "[" and "]" (and the blanks and line breaks around them) at both ends,
// then splits the rest at commas and at blanks and control characters outside double
// quotes, taking the quotes off; so a JSON array of plain strings reads as well. An empty
// name (two commas in a row, a comma at the end, "" or a lone quote) is never read: the
// reader raises EEmptyListName.
//
// Writing refuses (Exception, with the name) a name that would not read back the same: an
// empty name, or one the reader would cut, such as "Ya[a[" last in the list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

namespace velmoran {

VELMORAN_EXCEPTION_CLASS(EEmptyListName, Exception);

std::string WriteBracketedList(const std::vector<std::string>& names);
std::vector<std::string> ReadBracketedList(std::string_view text);

}  // namespace velmoran
