// velmoran.command: logs in, runs one application through the generic application and
// writes its result (programs/velmoran_command/program.h).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "client/script_api/script_interface.h"
#include "common/services/log.h"
#include "programs/velmoran_command/program.h"

int main(int argc, char** argv) {
  using namespace velmoran;
  try {
    // A console program: every log record is echoed to standard output, terminal or not.
    if (auto* log = dynamic_cast<TLog*>(&Log())) log->SetConsoleEcho(true);
    InstallScriptInterface();
    // The document layer installs its document files here once it has them.
    const std::vector<std::string> params(argv + 1, argv + argc);
    return RunProgram(params, std::cin, std::cout);
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return ecFailed;
  }
}
