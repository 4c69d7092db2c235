// The median of a benchmark's figures (0 for none), shared by the benchmarks that keep their
// rounds' figures themselves.
#pragma once

#include <algorithm>
#include <vector>

inline double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
