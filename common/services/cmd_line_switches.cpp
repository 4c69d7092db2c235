/*
 * Pairs command-line switches with their values in two steps: the parameters taken as values are
 * marked first, then each remaining switch gets the parameter after the first occurrence of its
 * key. The short form runs the same path with no value switches, so nothing is marked.
 */
#include "common/services/cmd_line_switches.h"

#include <unordered_map>
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

bool SameText(std::string_view a, std::string_view b) { return AsciiSameText(a, b); }

// "/" begins absolute paths, so only "-" begins a switch.
bool IsSwitch(const std::string& p) { return !p.empty() && p[0] == '-'; }

}  // namespace

std::vector<TSwitch> CmdLineSwitches(const std::vector<std::string>& params) { return CmdLineSwitches(params, {}); }

std::vector<bool> SwitchValueParameters(const std::vector<std::string>& params,
                                        const std::vector<std::string>& valueSwitches) {
  std::vector<bool> isValue(params.size(), false);
  // Written as i + 1 < size so that an empty list does not wrap below zero; the last parameter has
  // nothing after it to mark.
  for (size_t i = 0; i + 1 < params.size(); ++i) {
    // Skipping marked parameters keeps the pairing left to right: with "password" as a value
    // switch, "-password -password x" marks only the second parameter.
    if (isValue[i] || !IsSwitch(params[i])) continue;
    const std::string_view name = std::string_view(params[i]).substr(1);
    for (const std::string& valueSwitch : valueSwitches) {
      if (SameText(name, valueSwitch)) {
        isValue[i + 1] = true;
        break;
      }
    }
  }
  return isValue;
}

std::vector<TSwitch> CmdLineSwitches(const std::vector<std::string>& params,
                                     const std::vector<std::string>& valueSwitches) {
  const std::vector<bool> isValue = SwitchValueParameters(params, valueSwitches);
  const auto isSwitchAt = [&](size_t i) { return !isValue[i] && IsSwitch(params[i]); };
  // The index of each key's first occurrence, by its lower-case form: one pass, so that a
  // long command line is read in linear time.
  std::unordered_map<std::string, size_t> first;
  for (size_t i = 0; i < params.size(); ++i)
    if (isSwitchAt(i)) first.try_emplace(AsciiLowerCase(std::string_view(params[i]).substr(1)), i);
  std::vector<TSwitch> result;
  result.reserve(first.size());
  for (size_t at = 0; at < params.size(); ++at) {
    if (!isSwitchAt(at)) continue;
    std::string key = params[at].substr(1);
    // The lookup cannot miss, as the first pass entered the same switches. For "-a 1 -A 2" both
    // pairs get "1", while the keys stay "a" and "A".
    const size_t i = first.at(AsciiLowerCase(key));
    result.emplace_back(std::move(key), i + 1 < params.size() ? params[i + 1] : std::string());
  }
  return result;
}

}  // namespace velmoran
