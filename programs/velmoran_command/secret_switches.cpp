/*
 * One search finds where the secret values stand, and its indexes serve to mask either a copy of
 * the parameters or the process's own argument memory.
 */
#include "programs/velmoran_command/secret_switches.h"

#include <cstring>

#include "common/services/cmd_line_switches.h"
#include "programs/velmoran_command/command_line.h"

namespace velmoran {

std::vector<size_t> SecretSwitchValues(const std::vector<std::string>& params) {
  const std::vector<bool> isValue = SwitchValueParameters(params, NextValueSwitches());
  std::vector<size_t> values;
  // Stopping one short leaves out a switch given last, which has no value.
  for (size_t i = 0; i + 1 < params.size(); ++i)
    if (!isValue[i] && !params[i].empty() && params[i][0] == '-' && IsSecretSwitchName(std::string_view(params[i]).substr(1))) values.push_back(i + 1);
  return values;
}

std::vector<std::string> WithSecretValuesHidden(std::vector<std::string> params) {
  for (const size_t i : SecretSwitchValues(params)) params[i].assign(params[i].size(), 'x');
  return params;
}

void HideSecretSwitchValues(const std::vector<std::string>& params, char** argv) {
  if (!argv) return;
  for (const size_t i : SecretSwitchValues(params)) {
    // Index 1 in params is argv[2]; strlen keeps the write before the terminating null.
    char* value = argv[i + 1];
    std::memset(value, 'x', std::strlen(value));
  }
}

}  // namespace velmoran
