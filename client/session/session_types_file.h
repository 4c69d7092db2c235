// The type declaration file for script authors: "types.d.ts" in the folder
// "@types/velmoran" of the cache root. The script interface writes it anew in developer
// mode; the start-up scripts of a context add to it.
#pragma once

#include <string>

#include "common/services/file_helper.h"

namespace velmoran {

// The file's path under the cache root (which ends with "/").
std::string TypesFilePath(const std::string& cacheRootDir);

// The file's text; "" when there is none or it cannot be read.
std::string ReadTypesFile(const std::string& cacheRootDir);

// Replaces the file's content by the text; waiting and errors as AppendToTypesFile.
std::string WriteTypesFile(const std::string& cacheRootDir, const std::string& text,
                           int waitLimitMs = kFileWaitLimitMs);

// Appends the text (UTF-8, no byte-order mark) while others may still read the file; a file
// that cannot be opened is tried again every 10 ms for at most waitLimitMs. Answers the
// error text when that fails, else "".
std::string AppendToTypesFile(const std::string& cacheRootDir, const std::string& text,
                              int waitLimitMs = kFileWaitLimitMs);

}  // namespace velmoran
