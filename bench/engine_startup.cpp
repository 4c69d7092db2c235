// Whole-process start-up of the engine library (init, isolate, context, "1+1", exit) next to
// "node -e 1+1" of the machine's own Node.js, measured in the same run, both started without
// NODE_EXTRA_CA_CERTS. Each run starts one process and waits for it, the two in turn for eleven
// rounds; the medians are reported, then their ratio.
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
                  {"BM_NodeStartup", [](benchmark::State& state) { RunEach(state, {"node", "-e", "1+1"}); }}});
  RoundReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double engine = reporter.Median("BM_EngineLibraryStartup");
  double node = reporter.Median("BM_NodeStartup");
  if (engine > 0 && node > 0)
    std::printf("median start-up: engine library %.1f ms, node -e 1+1 %.1f ms, ratio %.2f\n", engine, node,
                engine / node);
  benchmark::Shutdown();
  return 0;
}
