// The last-write times that files get from dates (UTC TDateTime), to the millisecond.
//
// A file keeps a time only within the range that the common Linux file systems hold with
// their 64-bit times (ext4's is the narrowest: 1901-12-13T20:45:52Z to
// 2446-05-10T22:38:55Z). A date outside that range (such as 0001-01-01 or 9999-12-31)
// stands for the nearer end of it, so that no file system wraps the time around; a missing
// date (0 or NoDate) and NaN stand for no time at all.
#pragma once

#include <cstdint>

#include "common/base/date_time.h"

namespace velmoran {

// The first and the last second of the range, in seconds since 1970-01-01 UTC.
inline constexpr int64_t kFirstFileTimeSeconds = -2147483648LL;  // 1901-12-13T20:45:52Z
inline constexpr int64_t kLastFileTimeSeconds = 15032385535LL;   // 2446-05-10T22:38:55Z

// The file time of the date in milliseconds since 1970-01-01 UTC, brought into the range;
// false (and milliseconds unchanged) for a missing date or NaN.
bool FileTimeOf(TDateTime utc, int64_t& milliseconds) noexcept;

}  // namespace velmoran
