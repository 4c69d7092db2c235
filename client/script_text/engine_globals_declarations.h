// The declarations of what the engine itself gives every script, beside the script
// interface: the console and the timer functions of Node.js. The declaration file names no
// default library (no browser, no Node.js types), so without these an application that logs
// or sets a timer does not compile.
//
// Threads: no shared state.
#pragma once

#include <string_view>

namespace velmoran {

// The declarations, lines ending with "\n".
std::string_view EngineGlobalsDeclarations();

}  // namespace velmoran
