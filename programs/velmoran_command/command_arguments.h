// The arguments of a hosting program's command (-apprunner): none at all, or one JSON value
// by the rule and within the limits of the -in file's check
// (programs/velmoran_command/json_check.h). Anything else is refused before any
// application runs, so the host gets the reason instead of a run without arguments.
//
// Threads: no shared state.
#pragma once

#include <string>

namespace velmoran {

// Raises Exception "The command's arguments are no JSON: <why>" unless `args` is empty or
// one JSON value.
void CheckCommandArguments(const std::string& args);

}  // namespace velmoran
