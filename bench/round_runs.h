// Benchmarks that take turns: each of a few candidates runs once per round, round after round,
// so that a change of the shared machine's load reaches all of them alike. The reporter keeps
// every run's time and gives each candidate's median.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/console_colours.h"
#include "bench/median_of.h"

struct RoundCandidate {
  std::string name;
  std::function<void(benchmark::State&)> run;
};

// Registers rounds × candidates single-iteration benchmarks, in turns, timed in milliseconds.
inline void RegisterRounds(int rounds, const std::vector<RoundCandidate>& candidates) {
  for (int round = 0; round < rounds; ++round)
    for (const RoundCandidate& c : candidates)
      benchmark::RegisterBenchmark(c.name.c_str(), c.run)
          ->Iterations(1)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
}

class RoundReporter : public benchmark::ConsoleReporter {
 public:
  RoundReporter() : ConsoleReporter(ConsoleOutputOptions()) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred) times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
  // The median of the named candidate's runs in milliseconds; 0 when it did not run.
  double Median(const std::string& name) { return MedianOf(Times(name)); }
  // The named candidate's times in milliseconds, in the order of the rounds.
  std::vector<double> Times(const std::string& name) const {
    const auto found = times_.find(name);
    return found == times_.end() ? std::vector<double>() : found->second;
  }

 private:
  std::map<std::string, std::vector<double>> times_;
};
