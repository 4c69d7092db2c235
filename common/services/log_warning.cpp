/*
 * Both overloads end in the same ILog::Log call, so the prefix is added in one place.
 */
#include "common/services/log_warning.h"

#include "common/services/log.h"

namespace velmoran {

std::string WarningRecord(const std::string& text) { return "WARNING: " + text; }

void LogWarning(const std::string& text) { LogWarning(Log(), text); }

void LogWarning(ILog& log, const std::string& text) { log.Log(WarningRecord(text)); }

}  // namespace velmoran
