// A console reporter that keeps the median of each benchmark's repetitions (and their
// coefficient of variation, the spread), so that a benchmark can print its figure next to
// its anchor and their ratio after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/console_colours.h"

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(ConsoleOutputOptions()) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median") {
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        cpuMedians[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
      else if (run.aggregate_name == "cv") variations[run.run_name.function_name] = run.real_accumulated_time;
    ConsoleReporter::ReportRuns(runs);
  }
  // The median of the named benchmark in its time unit; 0 when it did not run.
  double Median(const std::string& name) const {
    auto it = medians.find(name);
    return it == medians.end() ? 0.0 : it->second;
  }

  // The coefficient of variation of the named benchmark's repetitions (0.1 is 10%); 0 when
  // it did not run.
  double Variation(const std::string& name) const {
    auto it = variations.find(name);
    return it == variations.end() ? 0.0 : it->second;
  }

  // The median of the processor time of the benchmark's thread: on a shared machine a long
  // repetition is taken off the processor more often than a short one, which the wall
  // clock counts.
  double CpuMedian(const std::string& name) const {
    auto it = cpuMedians.find(name);
    return it == cpuMedians.end() ? 0.0 : it->second;
  }

  std::map<std::string, double> medians;
  std::map<std::string, double> cpuMedians;
  std::map<std::string, double> variations;
};

// Runs the benchmarks of the command line, their turns in random order unless the command line
// says otherwise, and reports them through the reporter. False when the command line held an
// argument the library does not know.
inline bool RunInterleaved(int argc, char** argv, MedianReporter& reporter) {
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}
