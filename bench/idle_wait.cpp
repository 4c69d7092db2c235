// Waiting: the processor time of a run of velmoran.command while its script waits, next to
// its anchor measured in the same run: the same wait module (the sample application
// Demo.Sleeping's wait.mjs) run by the machine's Node.js 20 through bench/idle_anchor.mjs.
// Three waits of five seconds: a 20 ms interval ticking, one timer, and the answer of a
// server (a listener of this process that answers each connection five seconds after it was
// made). Both sides measure the wait themselves (process.cpuUsage: user and system time of
// the whole process); the whole process's processor time, start and end included, is given
// as well. The candidates take turns for a few rounds; the medians are reported, with the
// share of a core that the wait took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/list_only.h"
#include "bench/median_of.h"
#include "bench/sample_environment.h"
#include "end_to_end/spawned_process.h"
#include "support/late_answer_peer.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

namespace {

constexpr int kRounds = 5;
constexpr int kWaitMs = 5000;
constexpr int kTimeLimitSeconds = 120;
constexpr const char kPassword[] = "bench-idle-password";
constexpr const char kWaitModule[] = VELMORAN_SOURCE_DIR "/tests/testserver/sample/files/Demo.Sleeping/wait.mjs";
constexpr const char kAnchor[] = VELMORAN_SOURCE_DIR "/bench/idle_anchor.mjs";

using velmoran::test::RunProcess;

// The number after "<key>": in a JSON text; -1 without one.
double NumberIn(const std::string& text, const std::string& key) {
  const size_t at = text.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::strtod(text.c_str() + at + key.size() + 3, nullptr);
}

struct TFigures {
  std::vector<double> waitMs, waitedMs, processMs;
};

// The waits measured, each a row of the figures.
constexpr const char* kCaseNames[] = {"a 20 ms interval for 5 s", "one timer of 5 s", "a server's answer after 5 s"};

struct TCase {
  const char* name;
  std::string arguments;
  TFigures ours, node;
};

}  // namespace

// The command line is not read, but for a listing of the waits (--benchmark_list_tests).
int main(int argc, char** argv) {
  if (ListsBenchmarksOnly(argc, argv)) {
    for (const char* name : kCaseNames) std::printf("%s\n", name);
    return 0;
  }
  if (std::string(VELMORAN_COMMAND_PROGRAM).empty()) {
    std::fprintf(stderr, "velmoran.command is not built\n");
    return 1;
  }
  velmoran::testserver::ServerOptions options;
  options.store = true;
  velmoran::testserver::TestServer server(options);
  velmoran::testserver::LoadSample(server, {kPassword, false});
  velmoran::testing::LateAnswerPeer slow{std::chrono::milliseconds(kWaitMs)};
  if (slow.Port() == 0) {
    std::fprintf(stderr, "cannot listen on the loopback interface\n");
    return 1;
  }
  velmoran::testing::TempDir home;
  const std::vector<std::string> environment = SampleRunEnvironment(home.path(), server.CaFile(), kPassword);
  const std::string wait = std::to_string(kWaitMs);
  std::vector<TCase> cases = {
      {kCaseNames[0], R"({"ms":)" + wait + R"(,"interval":20})", {}, {}},
      {kCaseNames[1], R"({"ms":)" + wait + "}", {}, {}},
      {kCaseNames[2], R"({"answerFrom":"127.0.0.1:)" + std::to_string(slow.Port()) + R"("})", {}, {}},
  };
  const std::string in = home / "args.json", out = home / "result.json";
  const auto program = [&](const std::string& arguments, TFigures& figures) {
    velmoran::testing::WriteFileText(in, arguments);
    std::remove(out.c_str());
    const auto run = RunProcess({VELMORAN_COMMAND_PROGRAM, "-host", "127.0.0.1:" + std::to_string(server.Port()),
                                 "-user", "demo", "-app", "Demo.Sleeping", "-in", in, "-out", out},
                                environment, kTimeLimitSeconds);
    const std::string result = run.exitCode == 0 ? velmoran::testing::ReadFileText(out) : "";
    if (NumberIn(result, "processorMs") < 0) return false;
    figures.waitMs.push_back(NumberIn(result, "processorMs"));
    figures.waitedMs.push_back(NumberIn(result, "waitedMs"));
    figures.processMs.push_back(run.processorSeconds * 1000);
    return true;
  };
  const auto node = [&](const std::string& arguments, TFigures& figures) {
    const auto run = RunProcess({"node", kAnchor, kWaitModule, arguments}, environment, kTimeLimitSeconds);
    if (run.exitCode != 0 || NumberIn(run.output, "processorMs") < 0) return false;
    figures.waitMs.push_back(NumberIn(run.output, "processorMs"));
    figures.waitedMs.push_back(NumberIn(run.output, "waitedMs"));
    figures.processMs.push_back(run.processorSeconds * 1000);
    return true;
  };
  // A first run of each fills the program's caches; not counted.
  TFigures first;
  if (!program(cases[1].arguments, first) || !node(cases[1].arguments, first)) {
    std::fprintf(stderr, "the first run of Demo.Sleeping or its anchor failed\n");
    return 1;
  }
  for (int round = 0; round < kRounds; ++round)
    for (TCase& c : cases) {
      if (!program(c.arguments, c.ours)) {
        std::fprintf(stderr, "the run of Demo.Sleeping (%s) failed\n", c.name);
        return 1;
      }
      if (!node(c.arguments, c.node)) {
        std::fprintf(stderr, "the anchor (%s) failed\n", c.name);
        return 1;
      }
    }
  std::printf("waiting: processor time (user and system) while the script waits, medians of %d rounds\n", kRounds);
  for (const TCase& c : cases) {
    const double ours = MedianOf(c.ours.waitMs), anchor = MedianOf(c.node.waitMs);
    const double oursShare = 100 * ours / std::max(1.0, MedianOf(c.ours.waitedMs));
    const double anchorShare = 100 * anchor / std::max(1.0, MedianOf(c.node.waitedMs));
    std::printf(
        "  %s: velmoran.command %.0f ms (%.2f%% of a core), node %.0f ms (%.2f%% of a core), ratio %.2f; "
        "whole process %.0f ms, node %.0f ms\n",
        c.name, ours, oursShare, anchor, anchorShare, anchor > 0 ? ours / anchor : 0, MedianOf(c.ours.processMs),
        MedianOf(c.node.processMs));
  }
  return 0;
}
