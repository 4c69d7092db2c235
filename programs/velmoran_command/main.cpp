// velmoran.command: logs in, runs one application through the generic application and
// writes its result (programs/velmoran_command/program.h).
#include <unistd.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "common/services/log.h"
#include "programs/velmoran_command/program.h"
#include "programs/velmoran_command/secret_switches.h"
#include "programs/velmoran_command/standard_descriptors.h"
#include "programs/velmoran_command/stop_signals.h"

int main(int argc, char** argv) {
  using namespace velmoran;
  // Before anything opens a file: a closed standard descriptor is never one of the program's
  // own files.
  KeepStandardDescriptorsOpen();
  try {
    // A console program: every log record is echoed to standard output, terminal or not.
    if (auto* log = dynamic_cast<TLog*>(&Log())) log->SetConsoleEcho(true);
    InstallStopSignals();
    const std::vector<std::string> params(argv + 1, argv + argc);
    // Read: from here on no other local user finds the secrets of the login among the
    // process's arguments.
    HideSecretSwitchValues(params, argv);
    return RunProgram(params, std::cin, std::cout, ::isatty(STDIN_FILENO) != 0);
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return ecFailed;
  }
}
