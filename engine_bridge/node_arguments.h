// The Node.js argument list that v8_init derives from the host's command line.
#pragma once

#include <string>
#include <vector>

namespace velmoran::v8bridge {

struct NodeArguments {
  std::vector<std::string> args;
  bool ide = false;
  // A file-access switch was given, with its path or without (last on the line).
  bool file_access = false;
};

// Scans the host's arguments for "-ide", "-allow-fs-read <path>" and "-allow-fs-write <path>"
// (switches in any letter case, platform/file_access_switches.h; other arguments are not
// passed on) and builds the list. Node.js 18 has no file-system permission model and this
// library starts no inspector of Node.js's own, so the list carries neither; v8_init refuses
// to start when a file-access switch was given. Without an inspector "--inspect" would name
// a port nobody serves, and the list is also the scripts' process.execArgv: a Node.js child
// that a script starts with those options would open an inspector on port 9229, where any
// local program can run code with the user's rights.
NodeArguments BuildNodeArguments(int argc, const char* const* argv);

}  // namespace velmoran::v8bridge
