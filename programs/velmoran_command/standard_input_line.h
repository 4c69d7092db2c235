// The first line of the program's standard input (-passwordstdin), read so that a stop signal
// ends the wait: the read of a terminal or a pipe would otherwise go on after the signal (the
// stop's handlers restart interrupted reads) until the stop's time is up. The line is
// bounded: an input without end (/dev/zero) is refused once the bound is passed.
//
// Threads: the main thread only (it drains the main thread's queue while it waits).
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace velmoran {

// The most bytes of a password line, without its "\r" and "\n".
inline constexpr size_t kMaxPasswordLineBytes = 4096;

// How the read of the line ended.
enum class TInputLineEnd {
  leLine,     // at the line's newline, or at the input's end after at least one byte
  leNoInput,  // the input ended before its first byte: the line is empty
  leTooLong,  // the line holds more than kMaxPasswordLineBytes: the line is empty
  leStopped,  // a stop signal came before the line was whole: the line is empty
};

struct TInputLine {
  std::string text;  // without the line's "\r" and "\n"
  TInputLineEnd end = TInputLineEnd::leLine;
};

// Reads descriptor 0 up to its first newline or its end, a byte at a time (so that no more
// than the line is taken from a pipe), at most kMaxPasswordLineBytes and a "\r" of it.
TInputLine ReadStandardInputLine();

// The same line read from a stream (no stop ends its wait).
TInputLine ReadInputLine(std::istream& input);

}  // namespace velmoran
