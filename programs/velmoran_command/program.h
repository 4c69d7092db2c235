// The run of velmoran.command: reads the command line, checks the arguments file and the
// result path, logs the user in through the client object, creates the script engine and
// context, runs the generic application with the application arguments (the application
// to run is one of them, "app") and writes its result, or the error, beside the -out path.
//
// Exit codes: 0 the application ran (or the usage text was asked for); 1 the run failed;
// 2 the command line is bad (a lone parameter that asks for no help, a bad -in or -out
// path); 3 the login failed or raised (or the -passwordstdin line is longer than its bound,
// refused before the login); 4 anything else.
//
// The password comes from -password, else with -passwordstdin from the first line of the
// standard input (typed at a terminal, it is not shown: terminal_echo.h; at most
// kMaxPasswordLineBytes, standard_input_line.h), else from the
// environment variable VELMORAN_PASSWORD; it is never logged.
// That variable and those of the secret settings (common/services/setting_defaults.h) are
// taken out of the environment as the run begins, so that no script sees them.
//
// Threads: the calling thread becomes the main thread (it owns the script engine).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmoran {

enum TExitCode : int {
  ecSuccess = 0,
  ecRunFailed = 1,
  ecBadCommandLine = 2,
  ecLoginFailed = 3,
  ecFailed = 4,
};

// The environment variable of the password.
inline constexpr const char* kPasswordVariable = "VELMORAN_PASSWORD";
// The generic application record that runs the application named by "app".
inline constexpr const char* kGenericApplicationID = "00000000000000000000000000100000";

// The whole run over the parameters (without the program name); the usage text goes to
// `output`, the usage pause and -passwordstdin read `input`. The usage pause reads a line
// only when `inputIsTerminal`: a program that feeds this one would never send it; with it,
// -passwordstdin turns the echo of the terminal of standard input off while it reads. Given
// std::cin, -passwordstdin reads the process's standard input so that a stop signal ends the
// wait for the line (the run then ends as a stop before the login).
// The standard descriptors are open when it is called (main opens /dev/null on the closed
// ones first thing: standard_descriptors.h).
int RunProgram(const std::vector<std::string>& params, std::istream& input, std::ostream& output,
               bool inputIsTerminal = true);

}  // namespace velmoran
