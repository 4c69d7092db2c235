// Whether a text is one JSON value, checked in one pass without building anything: the
// check of the arguments file reads files of many megabytes, which the application's
// loader parses again.
//
// Accepts what the program's JSON reader (TJsonDocument) accepts: one value with
// surrounding white space, numbers of any size, nesting of up to TJsonDocument::MaxDepth
// levels; refuses blank text, a NUL byte and anything else. Nesting costs no stack.
//
// Threads: no shared state.
#pragma once

#include <string>
#include <string_view>

namespace velmoran {

bool IsJsonText(std::string_view text);
// Why the text is no JSON value by the rule above, with the offset where the reader
// stopped; "" when it is one.
std::string JsonTextError(std::string_view text);

}  // namespace velmoran
