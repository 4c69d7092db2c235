// The command-line switches as (key, value) pairs.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmoran {

using TSwitch = std::pair<std::string, std::string>;

// One pair per parameter that is not empty and begins with "-", in order: the key is the
// parameter without that first character. A leading "/" starts an absolute path, never a
// switch ("-in /data/a.json" is one switch with its value). The value is taken from the
// first parameter that is "-" followed by exactly the key (ASCII case ignored): the
// parameter right after it, whatever it is, or empty text when it is the last one. A
// repeated key gives a second pair with the value of its first occurrence.
std::vector<TSwitch> CmdLineSwitches(const std::vector<std::string>& params);

// The same, where every switch named in `valueSwitches` (ASCII case ignored) takes the
// parameter right after it as its value: that parameter is never a switch of its own, also
// when it begins with "-" ("-password -x" gives one pair, password with "-x"). The
// parameters are taken from the first one on, so a value is never itself a value switch.
std::vector<TSwitch> CmdLineSwitches(const std::vector<std::string>& params,
                                     const std::vector<std::string>& valueSwitches);

// Which parameters are the values of the `valueSwitches` as above (true at their index).
std::vector<bool> SwitchValueParameters(const std::vector<std::string>& params,
                                        const std::vector<std::string>& valueSwitches);

}  // namespace velmoran
