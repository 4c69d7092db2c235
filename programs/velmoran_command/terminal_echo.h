// A password typed at a terminal stays hidden: while -passwordstdin reads its line from a
// terminal, the terminal shows none of the characters typed, only the newline that ends the
// line (ECHO off, ECHONL on; the line's editing keys and Ctrl-C work as before). The mode the
// terminal had is put back once the line is read, and also when a stop signal ends the run
// meanwhile: the stop's handler and its forced exits (stop_signals.h) call
// RestoreTerminalEcho. Standard input that is no terminal (a pipe, a file) is read as it is.
//
// Threads: TTerminalEchoOff on the main thread, one at a time; RestoreTerminalEcho from any
// thread and in a signal handler (it makes one async-signal-safe call, tcsetattr).
#pragma once

namespace velmoran {

// Turns the echo of the terminal `fd` off for its lifetime; does nothing when `fd` is no
// terminal or its mode cannot be set.
class TTerminalEchoOff {
public:
  explicit TTerminalEchoOff(int fd);
  ~TTerminalEchoOff();
  TTerminalEchoOff(const TTerminalEchoOff&) = delete;
  TTerminalEchoOff& operator=(const TTerminalEchoOff&) = delete;
};

// Puts back the mode of the terminal whose echo a TTerminalEchoOff turned off, once; nothing
// when none is off.
void RestoreTerminalEcho();

}  // namespace velmoran
