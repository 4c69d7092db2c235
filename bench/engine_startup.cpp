// Whole-process start-up of the engine library (init, isolate, context, "1+1", exit) next to
// "node -e 1+1" of the machine's own Node.js, measured in the same run, all started without
// NODE_EXTRA_CA_CERTS. The library must start Node.js with --no-node-snapshot, so the same
// node with that switch runs too: the floor of what the library can reach. Each run starts one
// process and waits for it, the three in turn for eleven rounds; the medians are reported,
// then their ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/round_runs.h"

extern char** environ;

namespace {

constexpr int kRounds = 11;

const std::string kEngineProgram = std::string(VELMORAN_BENCH_DIR) + "/bench_helper_engine_start";

// This process's environment without NODE_EXTRA_CA_CERTS: with it, both programs would spend
// their start reading the certificates it names, which neither run uses.
std::vector<char*> ChildEnvironment() {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "NODE_EXTRA_CA_CERTS=", 20) != 0) env.push_back(*e);
  env.push_back(nullptr);
  return env;
}

// Runs the program to its end; false when it could not be started or failed.
bool RunProcess(const std::vector<std::string>& args) {
  static std::vector<char*> env = ChildEnvironment();
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunEach(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    if (!RunProcess(args)) {
      state.SkipWithError(("could not run " + args[0]).c_str());
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterRounds(kRounds,
                 {{"BM_EngineLibraryStartup", [](benchmark::State& state) { RunEach(state, {kEngineProgram}); }},
                  {"BM_NodeStartup", [](benchmark::State& state) { RunEach(state, {"node", "-e", "1+1"}); }},
                  {"BM_NodeNoSnapshotStartup", [](benchmark::State& state) {
                     RunEach(state, {"node", "--no-node-snapshot", "-e", "1+1"});
                   }}});
  RoundReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double engine = reporter.Median("BM_EngineLibraryStartup");
  double node = reporter.Median("BM_NodeStartup");
  double floor = reporter.Median("BM_NodeNoSnapshotStartup");
  if (engine > 0 && node > 0 && floor > 0)
    std::printf("median start-up: engine library %.1f ms, node -e 1+1 %.1f ms, node --no-node-snapshot -e 1+1 "
                "%.1f ms; ratios: engine library to node %.2f, node --no-node-snapshot to node %.2f, engine "
                "library to node --no-node-snapshot %.2f\n",
                engine, node, floor, engine / node, floor / node, engine / floor);
  benchmark::Shutdown();
  return 0;
}
