// The words a script cannot use as the name it declares: the reserved words of the
// language, those reserved in strict code (a class body is strict), and "eval" and
// "arguments", which strict code cannot bind.
#pragma once

#include <string_view>

namespace velmoran {

// Whether a script identifier cannot name a class declared in script (case matters).
bool IsReservedScriptWord(std::string_view name) noexcept;

}  // namespace velmoran
