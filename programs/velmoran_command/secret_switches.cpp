#include "programs/velmoran_command/secret_switches.h"

#include <cstring>

#include "common/services/cmd_line_switches.h"
#include "platform/ascii_text.h"
#include "programs/velmoran_command/command_line.h"

namespace velmoran {

namespace {

constexpr const char* kSecretSwitches[] = {"password", "logintoken"};

bool IsSecretSwitch(const std::string& p) {
  if (p.empty() || p[0] != '-') return false;
  for (const char* name : kSecretSwitches)
    if (AsciiSameText(std::string_view(p).substr(1), name)) return true;
  return false;
}

}  // namespace

std::vector<size_t> SecretSwitchValues(const std::vector<std::string>& params) {
  const std::vector<bool> isValue = SwitchValueParameters(params, NextValueSwitches());
  std::vector<size_t> values;
  for (size_t i = 0; i + 1 < params.size(); ++i)
    if (!isValue[i] && IsSecretSwitch(params[i])) values.push_back(i + 1);
  return values;
}

void HideSecretSwitchValues(int argc, char** argv) {
  if (argc < 1 || !argv) return;
  const std::vector<std::string> params(argv + 1, argv + argc);
  for (const size_t i : SecretSwitchValues(params)) {
    char* value = argv[i + 1];
    std::memset(value, 'x', std::strlen(value));
  }
}

}  // namespace velmoran
