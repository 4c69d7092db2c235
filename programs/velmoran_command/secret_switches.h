// The values of the switches that carry a secret of the login (-password, -logintoken) are
// overwritten in the process's own arguments once the program has read them, as database
// clients do: other local users read a process's arguments (/proc/<pid>/cmdline) for as
// long as it runs. Each value keeps its length, so the process's title stays as it was in
// shape; until this runs (the program's first steps) the switch is visible all the same.
//
// Threads: call from main before any other thread starts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmoran {

// The indexes of the parameters (the program name not among them) that are the values of
// -password or -logintoken, every time the switch is given, by the rules of
// programs/velmoran_command/command_line.h (a value of a next-value switch is no switch).
std::vector<size_t> SecretSwitchValues(const std::vector<std::string>& params);

// The parameters with those values overwritten as in argv (each "x" at its length): the copy
// that may be kept or handed on, as to the script engine.
std::vector<std::string> WithSecretValuesHidden(std::vector<std::string> params);

// Overwrites those values in argv (argv[0] is the program) with "x", in place; `params` are
// the parameters main read from argv (the program name not among them), which argv holds
// after the program name.
void HideSecretSwitchValues(const std::vector<std::string>& params, char** argv);

}  // namespace velmoran
