// Whether a benchmark program's command line asks only for the names of its benchmarks
// (--benchmark_list_tests, as the benchmark library reads it: the last one counts, a value
// other than 0, f, n, false, no or off is true). A program that sets up or sums up around its
// benchmarks then skips both, so that a listing starts and ends at once (scripts/bench.sh's
// test starts every benchmark program that way).
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

inline bool ListsBenchmarksOnly(int argc, char** argv) {
  constexpr std::string_view kFlag = "--benchmark_list_tests";
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kFlag) {
      list = true;
    } else if (arg.starts_with(kFlag) && arg.size() > kFlag.size() && arg[kFlag.size()] == '=') {
      std::string value(arg.substr(kFlag.size() + 1));
      std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
      if (value.size() == 1)
        list = std::isalnum(static_cast<unsigned char>(value[0])) && value != "0" && value != "f" && value != "n";
      else
        list = value != "false" && value != "no" && value != "off";
    }
  }
  return list;
}
