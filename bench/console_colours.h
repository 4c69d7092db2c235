// The console reporters' output options: colours only when standard output is a terminal, so
// that a run whose output goes to a file or a pipe (a log, the performance notes) holds no
// escape sequences.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

// Tabular always; coloured when standard output is a terminal as the reporter is made.
inline benchmark::ConsoleReporter::OutputOptions ConsoleOutputOptions() {
  return isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular;
}
