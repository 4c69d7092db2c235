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

// Whether a script is the engine's or the client's own rather than an application's:
// Node.js's internal modules ("node:internal/..."), scripts compiled without a name
// ("evalmachine.<anonymous>") and the client's module loader ("velmoran.js" in the
// applications root).
bool IsInternalScript(const std::string& source);

// The message with every CR LF and then every lone LF made one blank; when the source is
// not empty, CR LF TAB ">" and its corrected path; "(line:column)" unless either is -1;
// and for each frame CR LF TAB ">" and "path(line:column): source line". A frame that
// cannot be formatted ends the list. A source or frame of the engine's own
// (IsInternalScript) is left out, its position with it: the text names the
// application's code only.
std::string FormatErrorMessage(const std::string& error, const std::string& source, int32_t line, int32_t column,
                               const v8bridge::Tv8StackFrameInfo* frames, int32_t frameCount);
// The same over a script error record (empty for null).
std::string FormatErrorMessage(const v8bridge::TErrorData* data);

}  // namespace velmoran
