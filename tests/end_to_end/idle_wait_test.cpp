// A run that waits on a timer blocks until the timer is due instead of spinning: the
// processor time it uses while it waits stays a small fraction of the wait (measured by the
// run itself with process.cpuUsage, the getrusage of the whole process), and a stop signal
// still ends a long wait at once, as it ends a run that ticks.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "idle-wait-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

// The number after "<key>": in the run's result; -1 without one.
long NumberIn(const std::string& result, const std::string& key) {
  const size_t at = result.find("\"" + key + "\":");
  if (at == std::string::npos) return -1;
  return std::strtol(result.c_str() + at + key.size() + 3, nullptr, 10);
}

TEST(IdleWait, ARunWaitingOnATimerUsesAlmostNoProcessorTime) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Sleeping", R"({"ms":2000})");
  test::ExpectEnded(*run, 0);
  const std::string result = run->Result();
  EXPECT_GE(NumberIn(result, "waitedMs"), 2000) << result;
  // A bound against spinning, not a timing: a loop that pumps every millisecond burns most
  // of the two seconds, a wait that blocks a few milliseconds.
  const long processorMs = NumberIn(result, "processorMs");
  EXPECT_GE(processorMs, 0) << result;
  EXPECT_LT(processorMs, 200) << result;
}

TEST(IdleWait, AStopSignalEndsALongWaitOnOneTimer) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const struct {
    int signal;
    int exitCode;
    const char* text;
  } cases[] = {
      {SIGINT, 130, "The run was stopped by SIGINT (Ctrl-C)."},
      {SIGTERM, 143, "The run was stopped by SIGTERM."},
  };
  ServerOptions options;
  options.store = true;
  TestServer server(options);
  LoadSample(server, {kPassword, false});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    velmoran::testing::TempDir home;
    const std::string in = home / "args.json", out = home / "result.json", error = home / "result.error";
    // Ten minutes: only the signal can end the wait before the run's time limit.
    velmoran::testing::WriteFileText(in, R"({"ms":600000})");
    const test::TProcessResult run =
        test::RunSample(server, {home.path(), kPassword}, {"-app", "Demo.Sleeping", "-in", in, "-out", out},
                        {"Demo.Sleeping: sleeping", c.signal});
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.output;
    test::ExpectNoFaultReport(run);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(velmoran::testing::ReadFileText(error), kBom + std::string(c.text));
  }
}

}  // namespace
