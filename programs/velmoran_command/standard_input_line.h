// The first line of the program's standard input (-passwordstdin), read so that a stop signal
// ends the wait: the read of a terminal or a pipe would otherwise go on after the signal (the
// stop's handlers restart interrupted reads) until the stop's time is up.
//
// Threads: the main thread only (it drains the main thread's queue while it waits).
#pragma once

#include <optional>
#include <string>

namespace velmoran {

// Reads descriptor 0 up to its first newline or its end, a byte at a time (so that no more
// than the line is taken from a pipe), without the line's "\r" and "\n". Answers nothing when
// a stop signal came before the line was whole.
std::optional<std::string> ReadStandardInputLine();

}  // namespace velmoran
