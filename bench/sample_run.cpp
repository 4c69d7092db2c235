// Start to result of the program: one whole run of velmoran.command (process start, login
// over TLS, engine and context, the generic application launching Demo.Hello, the result
// file, logout, exit) against the test server's sample system, next to its anchor measured
// in the same run: bench/sample_anchor.mjs run by the machine's Node.js, which reads the
// same arguments, makes one verified TLS request to the same server and writes the same
// result file. The server runs in this process. A warm run shares its HOME with the runs
// before it (a first run, not measured, has filled its caches, as on a machine that ran the
// program before); a cold run starts from an empty HOME. A second server holds 100 more
// system classes: its warm runs give what each added class costs. "node -e 1+1" is measured
// as well, and the anchor once more with --no-node-snapshot, the switch our engine must start
// with: the floor of what the start rules leave us. All take turns for eleven rounds, the run
// with more classes right after the warm run it is compared with; the medians are reported
// with the spread of the per-round ratios (lowest to highest), once by the wall clock and once
// by the processor time (user and system) of the process, which the load of a shared machine
// moves far less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/list_only.h"
#include "bench/round_runs.h"
#include "bench/sample_environment.h"
#include "end_to_end/spawned_process.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"

namespace {

constexpr int kRounds = 11;
constexpr int kAddedClasses = 100;
constexpr int kTimeLimitSeconds = 120;
constexpr const char kPassword[] = "bench-sample-password";
constexpr const char kResult[] = "\xEF\xBB\xBF{\"app\":\"Demo.Hello\",\"count\":2,\"sum\":3}";

using velmoran::test::RunProcess;

// The processor time of each candidate's runs in milliseconds, in the order of the rounds.
std::map<std::string, std::vector<double>> gProcessorTimes;
std::string gCandidate;  // the candidate whose run is being timed

// A fixture folder of `count` more system classes (SYS$BENCH000, ...), each a copy of the
// change log's class with its own names, readable by the sample's user.
void WriteAddedClasses(const std::string& folder, int count) {
  namespace fs = std::filesystem;
  const fs::path bundled = velmoran::testserver::BundledFixtures();
  const std::string definition = velmoran::testing::ReadFileText(bundled / "classes/LOG$DEFAULT/class.xml");
  std::string rows = "[";
  for (int k = 0; k < count; ++k) {
    char name[32], jsName[32], id[40];
    std::snprintf(name, sizeof name, "SYS$BENCH%03d", k);
    std::snprintf(jsName, sizeof jsName, "Bench%03d", k);
    std::snprintf(id, sizeof id, "%032x", 0xB0000 + k);
    rows += std::string(k ? "," : "") + R"({"ID":")" + id + R"(","CLS":"SYS$CLASS","NAME":")" + name +
            R"(","JSNAME":")" + jsName + R"(","LABEL":")" + jsName +
            R"(","CAT":"System","BASE":null,"FLAGS":0,"MDAT":{"type":"date","value":"2026-04-01T00:00:00.000Z"},"ACL":{"demo":"demo:Full"}})";
    std::string text = definition;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"LOG$DEFAULT", name}, {"LogChange", jsName}})
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    fs::create_directories(fs::path(folder) / "classes" / name);
    velmoran::testing::WriteFileText(folder + "/classes/" + name + "/class.xml", text);
  }
  fs::create_directories(fs::path(folder) / "records");
  velmoran::testing::WriteFileText(folder + "/records/SYS$CLASS.json", rows + "]");
}

// The sample server and the program's command line and environment.
struct TSampleRun {
  velmoran::testserver::TestServer server{[] {
    velmoran::testserver::ServerOptions options;
    options.store = true;
    return options;
  }()};
  velmoran::testing::TempDir home;
  std::vector<std::string> args, anchorArgs, anchorNoSnapshotArgs, environment;

  explicit TSampleRun(int addedClasses = 0) {
    velmoran::testserver::LoadSample(server, {kPassword, false});
    if (addedClasses > 0) {
      velmoran::testing::TempDir fixtures;
      WriteAddedClasses(fixtures.path(), addedClasses);
      server.LoadFixtures(fixtures.path());
    }
    velmoran::testing::WriteFileText(home / "args.json", R"({"count":2,"values":[1,2]})");
    args = {VELMORAN_COMMAND_PROGRAM, "-host", "127.0.0.1:" + std::to_string(server.Port()), "-user", "demo",
            "-app", "Demo.Hello", "-in", home / "args.json", "-out", home / "result.json"};
    environment = SampleRunEnvironment(home.path(), server.CaFile(), kPassword);
    anchorArgs = args;
    anchorArgs[0] = VELMORAN_BENCH_SOURCE_DIR "/sample_anchor.mjs";
    anchorArgs.insert(anchorArgs.begin(), "node");
    anchorNoSnapshotArgs = anchorArgs;
    anchorNoSnapshotArgs.insert(anchorNoSnapshotArgs.begin() + 1, "--no-node-snapshot");
  }
  // One run; false unless it wrote the expected result and exited with 0.
  bool Run(const std::vector<std::string>& command = {}) {
    std::remove((home / "result.json").c_str());
    const auto run = RunProcess(command.empty() ? args : command, environment, kTimeLimitSeconds);
    gProcessorTimes[gCandidate].push_back(run.processorSeconds * 1000);
    return run.exitCode == 0 && velmoran::testing::ReadFileText(home / "result.json") == kResult;
  }
  // Empties HOME but for the arguments file: the next run finds no cache.
  void ClearHome() {
    for (const auto& entry : std::filesystem::directory_iterator(home.path()))
      if (entry.path().filename() != "args.json") std::filesystem::remove_all(entry.path());
  }
};

TSampleRun* gSample = nullptr;
TSampleRun* gCold = nullptr;
TSampleRun* gMoreClasses = nullptr;

void RunEach(benchmark::State& state, const char* candidate, const std::function<bool()>& run, const char* what) {
  gCandidate = candidate;
  for (auto _ : state) {
    if (!run()) {
      state.SkipWithError(what);
      break;
    }
  }
}

bool RunNode() {
  static const std::vector<std::string> environment = velmoran::test::ChangedEnvironment({{"NODE_EXTRA_CA_CERTS", ""}});
  const auto run = RunProcess({"node", "-e", "1+1"}, environment, kTimeLimitSeconds);
  gProcessorTimes[gCandidate].push_back(run.processorSeconds * 1000);
  return run.exitCode == 0;
}

// The candidates' per-round ratios to the anchor: the median and the lowest and highest.
struct TRatio {
  double median = 0, low = 0, high = 0;
};

TRatio RatioOf(const std::vector<double>& ours, const std::vector<double>& anchor) {
  std::vector<double> r;
  for (size_t k = 0; k < std::min(ours.size(), anchor.size()); ++k)
    if (anchor[k] > 0) r.push_back(ours[k] / anchor[k]);
  if (r.empty()) return {};
  std::sort(r.begin(), r.end());
  const size_t n = r.size();
  return {n % 2 ? r[n / 2] : (r[n / 2 - 1] + r[n / 2]) / 2, r.front(), r.back()};
}

// What each added class costs, round by round: the median and the lowest and highest.
TRatio PerClassOf(const std::vector<double>& base, const std::vector<double>& added) {
  std::vector<double> perClass;
  for (size_t k = 0; k < std::min(base.size(), added.size()); ++k)
    perClass.push_back((added[k] - base[k]) / kAddedClasses);
  if (perClass.empty()) return {};
  std::sort(perClass.begin(), perClass.end());
  return {MedianOf(perClass), perClass.front(), perClass.back()};
}

// The lines of one measure (the wall clock or the processor time) of all candidates.
void PrintFigures(const char* measure, const std::map<std::string, std::vector<double>>& times) {
  const auto of = [&times](const char* name) {
    const auto found = times.find(name);
    return found == times.end() ? std::vector<double>() : found->second;
  };
  const std::vector<double> warmRuns = of("BM_SampleRun"), anchorRuns = of("BM_NodeAnchor"),
                            coldRuns = of("BM_SampleRunCold"), moreRuns = of("BM_SampleRunMoreClasses"),
                            nodeRuns = of("BM_NodeStartup"), floorRuns = of("BM_NodeAnchorNoSnapshot");
  const double ours = MedianOf(warmRuns), anchor = MedianOf(anchorRuns), coldRun = MedianOf(coldRuns),
               more = MedianOf(moreRuns), node = MedianOf(nodeRuns), floor = MedianOf(floorRuns);
  std::printf("%s, median of %d rounds:\n", measure, kRounds);
  if (ours > 0 && anchor > 0) {
    const TRatio warm = RatioOf(warmRuns, anchorRuns), cold = RatioOf(coldRuns, anchorRuns),
                 coldToWarm = RatioOf(coldRuns, warmRuns);
    std::printf("  velmoran.command running Demo.Hello warm %.1f ms, cold %.1f ms; "
                "anchor node bench/sample_anchor.mjs %.1f ms\n",
                ours, coldRun, anchor);
    std::printf("  ratio warm %.2f (rounds %.2f to %.2f; aim <= 1.4), cold %.2f (rounds %.2f to %.2f)\n", warm.median,
                warm.low, warm.high, cold.median, cold.low, cold.high);
    std::printf("  cold run to warm run %.2f (rounds %.2f to %.2f; aim <= 1.4)\n", coldToWarm.median, coldToWarm.low,
                coldToWarm.high);
  }
  if (ours > 0 && more > 0) {
    const TRatio perClass = PerClassOf(warmRuns, moreRuns);
    std::printf("  %d more system classes, warm: %.1f ms; each added class %.3f ms (rounds %.3f to %.3f; aim < 0.5)\n",
                kAddedClasses, more, perClass.median, perClass.low, perClass.high);
  }
  if (ours > 0 && floor > 0) {
    const TRatio warm = RatioOf(warmRuns, floorRuns), anchorToFloor = RatioOf(floorRuns, anchorRuns);
    std::printf("  the anchor with --no-node-snapshot %.1f ms (%.2f the anchor); ratio of the warm run to it %.2f "
                "(rounds %.2f to %.2f)\n",
                floor, anchorToFloor.median, warm.median, warm.low, warm.high);
  }
  if (ours > 0 && node > 0)
    std::printf("  node -e 1+1 %.1f ms; ratio of the warm run to it %.2f\n", node, ours / node);
}

}  // namespace

int main(int argc, char** argv) {
  const bool listOnly = ListsBenchmarksOnly(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (std::string(VELMORAN_COMMAND_PROGRAM).empty()) {
    std::fprintf(stderr, "velmoran.command is not built\n");
    return 1;
  }
  TSampleRun sample, cold, moreClasses(kAddedClasses);
  gSample = &sample;
  gCold = &cold;
  gMoreClasses = &moreClasses;
  if (!listOnly && (!sample.Run() || !moreClasses.Run())) {
    std::fprintf(stderr, "the first run of Demo.Hello failed\n");
    return 1;
  }
  if (!listOnly && (!sample.Run(sample.anchorArgs) || !sample.Run(sample.anchorNoSnapshotArgs))) {
    std::fprintf(stderr, "the anchor (node bench/sample_anchor.mjs) failed\n");
    return 1;
  }
  RegisterRounds(kRounds, {{"BM_SampleRun", [](benchmark::State& state) {
                              RunEach(state, "BM_SampleRun", [] { return gSample->Run(); }, "the run of Demo.Hello failed");
                            }},
                           {"BM_SampleRunMoreClasses", [](benchmark::State& state) {
                              RunEach(state, "BM_SampleRunMoreClasses", [] { return gMoreClasses->Run(); },
                                      "the run with more classes failed");
                            }},
                           {"BM_NodeAnchor", [](benchmark::State& state) {
                              RunEach(state, "BM_NodeAnchor", [] { return gSample->Run(gSample->anchorArgs); },
                                      "the anchor script failed");
                            }},
                           {"BM_NodeAnchorNoSnapshot", [](benchmark::State& state) {
                              RunEach(state, "BM_NodeAnchorNoSnapshot",
                                      [] { return gSample->Run(gSample->anchorNoSnapshotArgs); },
                                      "the anchor script with --no-node-snapshot failed");
                            }},
                           {"BM_SampleRunCold", [](benchmark::State& state) {
                              gCandidate = "BM_SampleRunCold";
                              for (auto _ : state) {
                                state.PauseTiming();
                                gCold->ClearHome();
                                state.ResumeTiming();
                                if (!gCold->Run()) {
                                  state.SkipWithError("the cold run of Demo.Hello failed");
                                  break;
                                }
                              }
                            }},
                           {"BM_NodeStartup", [](benchmark::State& state) {
                              RunEach(state, "BM_NodeStartup", RunNode, "could not run node -e 1+1");
                            }}});
  gProcessorTimes.clear();  // the first runs above filled the caches and are not counted
  RoundReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (listOnly) {
    benchmark::Shutdown();
    return 0;
  }
  PrintFigures("start to result by the wall clock", {{"BM_SampleRun", reporter.Times("BM_SampleRun")},
                                                     {"BM_NodeAnchor", reporter.Times("BM_NodeAnchor")},
                                                     {"BM_NodeAnchorNoSnapshot", reporter.Times("BM_NodeAnchorNoSnapshot")},
                                                     {"BM_SampleRunCold", reporter.Times("BM_SampleRunCold")},
                                                     {"BM_SampleRunMoreClasses", reporter.Times("BM_SampleRunMoreClasses")},
                                                     {"BM_NodeStartup", reporter.Times("BM_NodeStartup")}});
  PrintFigures("processor time (user and system) of the process", gProcessorTimes);
  benchmark::Shutdown();
  return 0;
}
