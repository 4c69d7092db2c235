#include "engine_bridge/node_arguments.h"

namespace velmoran::v8bridge {

namespace {

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

}  // namespace

NodeArguments BuildNodeArguments(int argc, const char* const* argv) {
  NodeArguments result;
  for (int i = 0; argv && i < argc; ++i) {
    if (!argv[i]) continue;
    std::string arg = AsciiLower(argv[i]);
    if (arg == "-ide") {
      result.ide = true;
    } else if (StartsWith(arg, "-allow-fs-read") || StartsWith(arg, "-allow-fs-write")) {
      // The path follows; a switch given last, without a path, is ignored.
      if (i + 1 < argc && argv[i + 1]) {
        (StartsWith(arg, "-allow-fs-read") ? result.read_paths : result.write_paths).push_back(argv[i + 1]);
      }
      ++i;
    }
  }
  // Applications run with the user's rights anyway: the engine's internals and natives syntax
  // open nothing that their process functions do not.
  result.args = {"Velmoran",
                 "--title=Velmoran",
                 "--expose-gc",
                 "--expose-internals",
                 "--allow-natives-syntax",
                 "--experimental-vm-modules",
                 "--no-node-snapshot"};
  return result;
}

}  // namespace velmoran::v8bridge
