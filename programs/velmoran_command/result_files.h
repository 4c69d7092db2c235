// The result file of a run and the error file beside it. Each is written whole as the
// UTF-8 byte-order mark and the text, through a temporary file and a rename, so that a
// reader never sees a part; writing one removes the other, so that only the outcome of the
// last run is there.
//
// Threads: no shared state.
#pragma once

#include <string>

namespace velmoran {

// The error file of a result path: its extension replaced by ".error", appended when the
// file name has none.
std::string ErrorFilePath(const std::string& resultFile);

// Write the result file (or the error file of the result path) and remove the other one.
// Each lands in a regular file: a link is written through only as CheckResultPath allows
// (command_line.h), and a link, folder, device, FIFO or socket is never replaced. Removing
// the other removes a regular file or a link itself, never a link's target.
// Raise EInOutError naming the file when writing or removing fails.
void WriteResultFile(const std::string& resultFile, const std::string& text);
void WriteErrorFile(const std::string& resultFile, const std::string& text);

}  // namespace velmoran
