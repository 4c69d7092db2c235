// A console reporter that keeps the median of each benchmark's repetitions, so that a
// benchmark can print its figure next to its anchor and their ratio after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // The median of the named benchmark in its time unit; 0 when it did not run.
  double Median(const std::string& name) const {
    auto it = medians.find(name);
    return it == medians.end() ? 0.0 : it->second;
  }

  std::map<std::string, double> medians;
};
