#include "engine_bridge/node_arguments.h"

#include "platform/file_access_switches.h"

namespace velmoran::v8bridge {

namespace {

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

NodeArguments BuildNodeArguments(int argc, const char* const* argv) {
  NodeArguments result;
  for (int i = 0; argv && i < argc; ++i) {
    if (!argv[i]) continue;
    const std::string arg = AsciiLower(argv[i]);
    const TFileAccessSwitch file_access = FileAccessSwitchOf(arg);
    if (arg == "-ide") {
      result.ide = true;
    } else if (file_access != TFileAccessSwitch::fasNone) {
      // The path follows and is skipped; a switch given last has none, and counts all the same.
      result.file_access = true;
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
