/*
 * Checks the date type, a count of days from 1899-12-30 with the time of day as the fraction,
 * through its conversions to and from calendar parts, ISO 8601 text, Unix and script time, local
 * time and display text. Results of arithmetic on fractions are mostly compared within 1e-9 of a
 * day, about 0.09 milliseconds, which is finer than the millisecond the type is written with.
 */
#include "common/base/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/exception.h"

using namespace velmoran;

TEST(DateTimeTest, EncodeDecodeRoundTrip) {
  struct Case {
    int y, mo, d, h, mi, s, ms;
    // The time is added forward even before day zero: 1899-12-29 06:00 is day -1 with a quarter
    // day, but its value is -1.25, not -0.75. NaN marks a row where only the round trip is
    // checked.
    double value;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0, 0.0},
      {1970, 1, 1, 0, 0, 0, 0, 25569.0},
      {1970, 1, 2, 0, 0, 0, 0, 25570.0},
      {1899, 12, 29, 6, 0, 0, 0, -1.25},
      {2000, 2, 29, 12, 0, 0, 0, 36585.5},
      {1, 1, 1, 0, 0, 0, 0, -693593.0},
      {9999, 12, 31, 23, 59, 59, 999, std::nan("")},
  };
  for (const auto& c : cases) {
    TDateTime v = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
    if (!std::isnan(c.value)) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.y << "-" << c.mo << "-" << c.d;
    }
    TDateTimeParts p = DecodeDateTime(v);
    EXPECT_EQ(p, (TDateTimeParts{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}));
  }
}

TEST(DateTimeTest, InvalidPartsRaise) {
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(DecodeDateTime(std::nan("")), EConvertError);
  EXPECT_THROW(DecodeDateTime(1e12), EConvertError);
  EXPECT_THROW(DateToISO8601(NoDate - 1e9), EConvertError);
}

TEST(DateTimeTest, Iso8601Write) {
  EXPECT_EQ(DateToISO8601(EncodeDateTime(2024, 5, 1, 12, 30, 5, 123)), "2024-05-01T12:30:05.123Z");
  EXPECT_EQ(DateToISO8601(0), "1899-12-30T00:00:00.000Z");
}

TEST(DateTimeTest, Iso8601Read) {
  const TDateTime noon = EncodeDateTime(2024, 5, 1, 12, 0, 0, 0);
  // An offset is subtracted to reach UTC: 14:00+02:00 is 12:00, 07:30-0430 is 12:00, and
  // 01:00+13:00 falls back to noon of the day before. Text without a zone counts as UTC, and a
  // fraction of .5 means 500 milliseconds.
  struct Case {
    const char* text;
    bool ok;
    TDateTime expected;
  } cases[] = {
      {"2024-05-01T12:00:00.000Z", true, noon},
      {"2024-05-01T12:00:00Z", true, noon},
      {"2024-05-01T12:00Z", true, noon},
      {"2024-05-01T14:00:00+02:00", true, noon},
      {"2024-05-01T07:30:00-0430", true, noon},
      {"2024-05-01T13:00:00+01", true, noon},
      {"20240501T120000Z", true, noon},
      {"2024-05-01 12:00:00", true, noon},
      {"  2024-05-01T12:00:00.000Z ", true, noon},
      {"2024-05-01", true, EncodeDate(2024, 5, 1)},
      {"2024-05-02T01:00:00+13:00", true, noon},
      {"2024-05-01T12:00:00.5Z", true, noon + 500.0 / MSecsPerDay},
      {"2024-13-01", false, 0},
      {"2024-02-30", false, 0},
      {"2024-05-01T25:00:00Z", false, 0},
      {"2024-05-01T12:00:00Zjunk", false, 0},
      {"", false, 0},
      {"hello", false, 0},
      {"2024-05-01T", false, 0},
  };
  for (const auto& c : cases) {
    TDateTime v = -1;
    EXPECT_EQ(TryISO8601ToDate(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(v, c.expected, 1e-9) << c.text;
    }
  }
  EXPECT_THROW(ISO8601ToDate("nope"), EConvertError);
}

TEST(DateTimeTest, UnixAndScriptTime) {
  EXPECT_DOUBLE_EQ(JSTimeToDateTime(86400000), 25570.0);
  // Script time 0 becomes 0.0, which IsNoDate accepts, and not 25569, the day number of
  // 1970-01-01.
  EXPECT_DOUBLE_EQ(JSTimeToDateTime(0), 0.0);
  EXPECT_EQ(DateTimeToJSTime(25570.0), 86400000);
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2001, 9, 9, 1, 46, 40, 0)), 1000000000);
  EXPECT_DOUBLE_EQ(UnixToDateTime(86400), 25570.0);
}

TEST(DateTimeTest, LocalAndUtcFollowTheTimeZone) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  // The rules are spelled out in the value, one hour ahead of UTC in winter and two in summer, so
  // the results do not depend on the machine's zone.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  TDateTime winter = EncodeDateTime(2024, 1, 15, 12, 0, 0, 0);
  TDateTime summer = EncodeDateTime(2024, 7, 15, 12, 0, 0, 0);
  EXPECT_NEAR(UTCToLocal(winter), winter + 1.0 / 24, 1e-9);
  EXPECT_NEAR(UTCToLocal(summer), summer + 2.0 / 24, 1e-9);
  EXPECT_NEAR(LocalToUTC(summer), summer - 2.0 / 24, 1e-9);
  EXPECT_EQ(LocalToUTC(NoDate), NoDate);
  // With false the value is taken as local time, so noon in summer is written as 10:00 UTC.
  EXPECT_EQ(DateToISO8601(summer, false), "2024-07-15T10:00:00.000Z");
  // A variable that was not set is removed again, and the tzset after it puts later tests back in
  // the process's own zone.
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(DateTimeTest, TextForms) {
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 5, 1)), "2024-05-01");
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 5, 1, 8, 5, 3, 0)), "2024-05-01 08:05:03");
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 5, 1, 8, 5, 3, 7)), "2024-05-01 08:05:03.007");
  // The 1850 date has a negative day number, so the text form is also tried before day zero.
  for (TDateTime v : {EncodeDate(2024, 5, 1), EncodeDateTime(1850, 5, 1, 8, 5, 3, 7)})
    EXPECT_NEAR(StrToDateTime(DateTimeToStr(v)), v, 1e-9);
  // A time alone gives just the fraction of a day: 6 / 24 = 0.25.
  EXPECT_NEAR(StrToDateTime("06:00"), 0.25, 1e-12);
  EXPECT_THROW(StrToDateTime("1.5.2024"), EConvertError);
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 5, 1)), 3);  // a Wednesday
  EXPECT_TRUE(IsNoDate(0) && IsNoDate(NoDate) && !IsNoDate(1));
}
