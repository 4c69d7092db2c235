// The Node.js options that v8_init starts the engine with, and what it reads of the host's
// arguments: "-ide" and the two path switches, in any letter case; nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_bridge/node_arguments.h"

namespace velmoran::v8bridge {
namespace {

const std::vector<std::string> kOptions = {"Velmoran",
                                           "--title=Velmoran",
                                           "--expose-gc",
                                           "--expose-internals",
                                           "--allow-natives-syntax",
                                           "--experimental-vm-modules",
                                           "--no-node-snapshot"};

TEST(NodeArguments, TheHostsSwitchesAreReadAndNeverPassedOn) {
  struct TCase {
    std::vector<std::string> host;
    bool ide;
    bool fileAccess;
  } cases[] = {
      {{}, false, false},
      {{"-host", "h:1", "-user", "demo", "-app", "Demo.Hello", "--inspect"}, false, false},
      // Capitals in the switch.
      {{"-ALLOW-FS-READ", "/Data/In", "-IDE"}, true, true},
      {{"-allow-fs-write", "/out", "-allow-fs-read", "/a", "-Allow-Fs-Read", "/B"}, false, true},
      // The value after a path switch is its path, whatever it reads like.
      {{"-allow-fs-read", "-ide"}, false, true},
      // A path switch given last has no path, and counts all the same; so does one with its
      // path attached.
      {{"-ide", "-allow-fs-write"}, true, true},
      {{"-allow-fs-read=/data"}, false, true},
      // The engine's own spelling, with two dashes.
      {{"-ide", "--allow-fs-write=/data"}, true, true},
      {{"--ALLOW-FS-READ", "/data"}, false, true},
  };
  for (const TCase& c : cases) {
    std::vector<const char*> argv;
    for (const std::string& arg : c.host) argv.push_back(arg.c_str());
    const NodeArguments got = BuildNodeArguments(static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(::testing::PrintToString(c.host));
    EXPECT_EQ(got.args, kOptions);
    EXPECT_EQ(got.ide, c.ide);
    EXPECT_EQ(got.file_access, c.fileAccess);
  }
  EXPECT_EQ(BuildNodeArguments(3, nullptr).args, kOptions);
}

}  // namespace
}  // namespace velmoran::v8bridge
