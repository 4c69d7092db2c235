// File times from dates: a date outside the range that files keep becomes the nearer end of
// it, a missing date gives no time, and a file's time is set accordingly.
#include "common/services/file_times.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/base/date_time.h"
#include "common/services/cache_folders.h"
#include "platform/exception.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

namespace {

constexpr int64_t kFirst = kFirstFileTimeSeconds * 1000;
constexpr int64_t kLast = kLastFileTimeSeconds * 1000;

struct TTimeCase {
  const char* what;
  TDateTime date;
  bool hasTime;
  int64_t milliseconds;  // the file time when there is one
};

const TTimeCase kCases[] = {
    {"9999-12-31", EncodeDate(9999, 12, 31), true, kLast},
    {"0001-01-01", EncodeDate(1, 1, 1), true, kFirst},
    {"no date (0)", 0.0, false, 0},
    {"no date (-700000)", NoDate, false, 0},
    {"a normal date", EncodeDateTime(2026, 1, 5, 10, 20, 30, 123), true, 1767608430123},
    {"before 1970", EncodeDateTime(1969, 12, 31, 23, 59, 59, 999), true, -1},
    {"the first second", EncodeDateTime(1901, 12, 13, 20, 45, 52, 0), true, kFirst},
    {"the last second", EncodeDateTime(2446, 5, 10, 22, 38, 55, 0), true, kLast},
};

}  // namespace

TEST(FileTimeOf, ClampsDatesIntoTheRangeAndGivesNoTimeForNoDate) {
  for (const TTimeCase& c : kCases) {
    SCOPED_TRACE(c.what);
    int64_t ms = 42;
    EXPECT_EQ(FileTimeOf(c.date, ms), c.hasTime);
    EXPECT_EQ(ms, c.hasTime ? c.milliseconds : 42);
  }
  // Values far outside any calendar do not overflow.
  const struct {
    TDateTime date;
    bool hasTime;
    int64_t milliseconds;
  } extremes[] = {{std::numeric_limits<double>::infinity(), true, kLast},
                  {-std::numeric_limits<double>::infinity(), true, kFirst},
                  {1e300, true, kLast},
                  {-1e300, true, kFirst},
                  {std::nan(""), false, 42}};
  for (const auto& e : extremes) {
    SCOPED_TRACE(e.date);
    int64_t ms = 42;
    EXPECT_EQ(FileTimeOf(e.date, ms), e.hasTime);
    EXPECT_EQ(ms, e.milliseconds);
  }
}

// The file gets the clamped time; a missing date leaves the time it had.
TEST(LastWriteTimeUTC, OutOfRangeDatesAreClampedAndNoDateLeavesTheTime) {
  TempDir dir;
  const std::string file = dir / "f.txt";
  WriteFileText(file, "x");
  const TDateTime before = EncodeDateTime(2020, 2, 29, 12, 0, 0, 500);
  for (const TTimeCase& c : kCases) {
    SCOPED_TRACE(c.what);
    SetLastWriteTimeUTC(file, before);
    SetLastWriteTimeUTC(file, c.date);
    TDateTime read = 0;
    ASSERT_TRUE(LastWriteTimeUTC(file, read));
    EXPECT_EQ(DateTimeToJSTime(read), c.hasTime ? c.milliseconds : DateTimeToJSTime(before));
  }
  // Nothing at the path is an error, with or without a date.
  for (const TDateTime date : {EncodeDate(9999, 12, 31), 0.0, NoDate})
    EXPECT_THROW(SetLastWriteTimeUTC(dir / "missing", date), EInOutError);
}
