// Start to result of the program: one whole run of velmoran.command (process start, login
// over TLS, engine and context, the generic application launching Demo.Hello, the result
// file, logout, exit) against the test server's sample system, next to "node -e 1+1" of the
// machine's own Node.js, measured in the same run. The server runs in this process; every
// run of the program shares one HOME, whose caches a first run, not measured, has filled,
// as they are on a machine that ran the program before. The two take turns for eleven
// rounds; the medians are reported, then their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/round_runs.h"
#include "end_to_end/spawned_process.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"

namespace {

constexpr int kRounds = 11;
constexpr int kTimeLimitSeconds = 120;
constexpr const char kPassword[] = "bench-sample-password";
constexpr const char kResult[] = "\xEF\xBB\xBF{\"app\":\"Demo.Hello\",\"count\":2,\"sum\":3}";

using velmoran::test::RunProcess;

// The sample server and the program's command line and environment.
struct TSampleRun {
  velmoran::testserver::TestServer server{[] {
    velmoran::testserver::ServerOptions options;
    options.store = true;
    return options;
  }()};
  velmoran::testing::TempDir home;
  std::vector<std::string> args, environment;

  TSampleRun() {
    velmoran::testserver::LoadSample(server, {kPassword, false});
    velmoran::testing::WriteFileText(home / "args.json", R"({"count":2,"values":[1,2]})");
    args = {VELMORAN_COMMAND_PROGRAM, "-host", "127.0.0.1:" + std::to_string(server.Port()), "-user", "demo",
            "-app", "Demo.Hello", "-in", home / "args.json", "-out", home / "result.json"};
    environment = velmoran::test::ChangedEnvironment({{"HOME", home.path()},
                                                      {"XDG_CONFIG_HOME", ""},
                                                      {"XDG_CACHE_HOME", ""},
                                                      {"XDG_DATA_HOME", ""},
                                                      {"XDG_DOCUMENTS_DIR", ""},
                                                      {"NODE_EXTRA_CA_CERTS", ""},
                                                      {"VELMORAN_CA_FILE", server.CaFile()},
                                                      {"VELMORAN_PASSWORD", kPassword}});
  }
  // One run; false unless it wrote the expected result and exited with 0.
  bool Run() {
    std::remove((home / "result.json").c_str());
    const auto run = RunProcess(args, environment, kTimeLimitSeconds);
    return run.exitCode == 0 && velmoran::testing::ReadFileText(home / "result.json") == kResult;
  }
};

TSampleRun* gSample = nullptr;

void RunEach(benchmark::State& state, const std::function<bool()>& run, const char* what) {
  for (auto _ : state) {
    if (!run()) {
      state.SkipWithError(what);
      break;
    }
  }
}

bool RunNode() {
  static const std::vector<std::string> environment = velmoran::test::ChangedEnvironment({{"NODE_EXTRA_CA_CERTS", ""}});
  return RunProcess({"node", "-e", "1+1"}, environment, kTimeLimitSeconds).exitCode == 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::string(VELMORAN_COMMAND_PROGRAM).empty()) {
    std::fprintf(stderr, "velmoran.command is not built\n");
    return 1;
  }
  TSampleRun sample;
  gSample = &sample;
  if (!sample.Run()) {
    std::fprintf(stderr, "the first run of Demo.Hello failed\n");
    return 1;
  }
  RegisterRounds(kRounds, {{"BM_SampleRun", [](benchmark::State& state) {
                              RunEach(state, [] { return gSample->Run(); }, "the run of Demo.Hello failed");
                            }},
                           {"BM_NodeStartup", [](benchmark::State& state) {
                              RunEach(state, RunNode, "could not run node -e 1+1");
                            }}});
  RoundReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.Median("BM_SampleRun");
  const double node = reporter.Median("BM_NodeStartup");
  if (ours > 0 && node > 0)
    std::printf("median start to result: velmoran.command running Demo.Hello %.1f ms, node -e 1+1 %.1f ms; "
                "ratio %.2f\n",
                ours, node, ours / node);
  benchmark::Shutdown();
  return 0;
}
