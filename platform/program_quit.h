// A request to end the program as a whole, with the exit code it should end with (the
// script class OS's `halt`). The main loop asks for it between passes.
//
// Threads: any; the request is an atomic value.
#pragma once

#include <cstdint>

namespace velmoran {

// Asks the program to end with the exit code; a later request replaces an earlier one.
void RequestProgramQuit(int32_t exitCode) noexcept;
// True with the exit code when the program was asked to end.
bool ProgramQuitRequested(int32_t* exitCode = nullptr) noexcept;

}  // namespace velmoran
