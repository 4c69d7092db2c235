// Saving a data frame of a response as a local file (a backup, a retrieved document
// file): the frame is copied in pieces of 1 MiB into a temporary file beside the target,
// which takes the target's name only once it is complete (platform/atomic_file.h), so a
// failure never leaves a partial file under that name.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/atomic_file.h"
#include "platform/stream.h"

namespace velmoran {

inline constexpr int64_t kFrameCopyBufferSize = 1048576;
// Saved files are made as any new file is: read and write for all, less the umask.
inline constexpr mode_t kSavedFileMode = 0666;

// Copies the whole stream, from its start, to the writer; the number of bytes copied
// (0 for no stream).
int64_t CopyFrameTo(TStream* frame, const TAtomicFileWriter& write);

// Creates the folder of the file's path with every missing parent; raises EInOutError
// naming the folder when that fails.
void CreateFileFolder(const std::string& filePath);

// Raises EArgumentException naming the operation when no file path is given.
void RequireFilePath(const std::string& filePath, const char* operation);

}  // namespace velmoran
