// The switches that the script engine reads of the program's command line reach it: the two
// path switches, which this engine cannot honour, are reported in the log as ignored, and the
// run goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end/sample_run.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "switches-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";
constexpr const char kIgnored[] =
    "-allow-fs-read and -allow-fs-write are not supported with this engine (Node.js 18 has no permission model); "
    "the switches are ignored";

TEST(EngineSwitches, PathSwitchesReachTheEngineWhichReportsThemIgnored) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  struct TCase {
    std::vector<std::string> switches;
    bool reported;
  } cases[] = {
      {{}, false},
      {{"-Allow-Fs-Read", "/tmp", "-ide"}, true},
      {{"-allow-fs-write", "/tmp"}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.switches));
    const auto run = test::RunSampleApp(*server, kPassword, "Demo.Hello", R"({"count":1,"values":[4]})", c.switches);
    test::ExpectEnded(*run, 0);
    EXPECT_EQ(run->Result(), std::string(kBom) + R"({"app":"Demo.Hello","count":1,"sum":4})");
    EXPECT_EQ(run->process.output.find(kIgnored) != std::string::npos, c.reported) << run->process.output;
  }
}

}  // namespace
