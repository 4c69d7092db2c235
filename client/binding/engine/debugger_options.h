// What a context's debugger is made with: the port of the process's DevTools server (used
// when the server is made, on the first start in the process) and how "#Debugger.terminate"
// from a front end ends the program.
#pragma once

#include <cstdint>
#include <functional>

namespace velmoran {

// The port of the DevTools server unless a debugger's options name another.
constexpr uint16_t kDefaultDebuggerPort = 9222;

struct TDebuggerOptions {
  // kDefaultDebuggerPort; 0: one the system chooses.
  uint16_t port = kDefaultDebuggerPort;
  // Empty: std::exit with the code (kV8DebuggerTerminatedExitCode, 0): an end asked for.
  std::function<void(int32_t exitCode)> exitHandler;
};

}  // namespace velmoran
