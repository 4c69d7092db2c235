// The texts with which velmoran.command reports script errors: one line for the message,
// then the module and position, then one line per stack frame, with the cache root taken
// out of every module path so that the text names modules the same on every machine.
//
// Threads: reads the process-wide environment only.
#pragma once

#include <cstdint>
#include <string>

#include "engine_bridge/v8_api.h"

namespace velmoran {

// The path, read as a file path when it is a URL ("file:///a/b%20c" -> "/a/b c"), without
// the cache root (Environment().CacheRootDir(), every occurrence, case-sensitive).
std::string CorrectModulePath(const std::string& path);

// The message with every CR LF and then every lone LF made one blank; when the source is
// not empty, CR LF TAB ">" and its corrected path; "(line:column)" unless either is -1;
// and for each frame CR LF TAB ">" and "path(line:column): source line". A frame that
// cannot be formatted ends the list.
std::string FormatErrorMessage(const std::string& error, const std::string& source, int32_t line, int32_t column,
                               const v8bridge::Tv8StackFrameInfo* frames, int32_t frameCount);
// The same over a script error record (empty for null).
std::string FormatErrorMessage(const v8bridge::TErrorData* data);

}  // namespace velmoran
