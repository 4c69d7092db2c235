#include "common/services/file_times.h"

#include <cmath>

namespace velmoran {

bool FileTimeOf(TDateTime utc, int64_t& milliseconds) noexcept {
  if (std::isnan(utc) || IsNoDate(utc)) return false;
  constexpr int64_t first = kFirstFileTimeSeconds * 1000;
  constexpr int64_t last = kLastFileTimeSeconds * 1000;
  // Compared as doubles before rounding: a date far out of the range would overflow.
  const double ms = (utc - UnixDateDelta) * static_cast<double>(MSecsPerDay);
  if (ms <= static_cast<double>(first))
    milliseconds = first;
  else if (ms >= static_cast<double>(last))
    milliseconds = last;
  else
    milliseconds = std::llround(ms);
  return true;
}

}  // namespace velmoran
