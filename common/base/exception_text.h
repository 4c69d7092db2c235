// The text of a caught error, for a report that outlives it (a log line, a promise's reason).
#pragma once

#include <exception>
#include <string>

namespace velmoran {

// What the error says (its what()); `unknown` for one that is no std::exception, which says
// nothing of itself. Each caller words that case in its own report's terms.
std::string ExceptionText(std::exception_ptr error, const char* unknown);

}  // namespace velmoran
