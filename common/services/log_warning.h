// Warnings in the log: something the user should know of that did not fail the work. A
// warning is the record "WARNING: <text>", written whatever the log's levels (they have no
// level of warnings), so that it never reads as an error.
//
// Threads: any thread, as the log.
#pragma once

#include <string>

namespace velmoran {

class ILog;

// The record of a warning with this text.
std::string WarningRecord(const std::string& text);
// Writes the warning to the process log.
void LogWarning(const std::string& text);
void LogWarning(ILog& log, const std::string& text);

}  // namespace velmoran
