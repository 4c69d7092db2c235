// The standard descriptors 0, 1 and 2 of the program, open whatever its starter left
// closed, as long-lived Unix programs keep them: else the first file the program opens takes
// the closed one's number, and a closed standard input would read from that file (the
// program's own pipe, under -passwordstdin: a wait without end), a closed output would write
// the log into it. The engine's set-up also opens the closed ones, and aborts the process
// when another thread took the descriptor in between.
//
// Threads: called first thing in main, before any other thread and any file.
#pragma once

namespace velmoran {

// Opens /dev/null on those of the standard descriptors 0, 1 and 2 that are closed: a closed
// standard input then reads as an empty one, a closed output writes nowhere. They stay
// inherited by the programs the run starts.
void KeepStandardDescriptorsOpen() noexcept;

}  // namespace velmoran
