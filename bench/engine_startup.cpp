// Whole-process start-up of the engine library (init, isolate, context, "1+1", exit) next to
// "node -e 1+1" of the machine's own Node.js, measured in the same run. Each iteration starts
// one process and waits for it; the median of the repetitions is reported, then the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/median_reporter.h"

extern char** environ;

namespace {

constexpr int kRepetitions = 11;

const std::string kEngineProgram = std::string(VELMORAN_BENCH_DIR) + "/bench_helper_engine_start";

// Runs the program to its end; false when it could not be started or failed.
bool RunProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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

void BM_EngineLibraryStartup(benchmark::State& state) {
  RunEach(state, {kEngineProgram});
}

void BM_NodeStartup(benchmark::State& state) {
  RunEach(state, {"node", "-e", "1+1"});
}

BENCHMARK(BM_EngineLibraryStartup)
    ->Iterations(1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeStartup)
    ->Iterations(1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto engine = reporter.medians.find("BM_EngineLibraryStartup");
  auto node = reporter.medians.find("BM_NodeStartup");
  if (engine != reporter.medians.end() && node != reporter.medians.end() && node->second > 0) {
    std::printf("median start-up: engine library %.1f ms, node -e 1+1 %.1f ms, ratio %.2f\n", engine->second,
                node->second, engine->second / node->second);
  }
  benchmark::Shutdown();
  return 0;
}
