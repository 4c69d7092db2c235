// Dates and times as the classic TDateTime: a double counting days since 1899-12-30,
// the fraction being the time of day. A negative value counts days before that date;
// its time of day is the absolute value of the fraction (-1.25 is 1899-12-29 06:00).
// 0 and NoDate (-700000) both stand for a missing date.
//
// Records and the wire keep dates in UTC; LocalToUTC/UTCToLocal convert through the
// C library's time zone (TZ). All text forms here are locale-independent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmoran {

using TDateTime = double;

// The zero date: like 0, it stands for a missing date.
inline constexpr TDateTime NoDate = -700000.0;
// Day number of 1970-01-01.
inline constexpr double UnixDateDelta = 25569.0;
inline constexpr int64_t MSecsPerDay = 86400000;
inline constexpr int64_t SecsPerDay = 86400;

// True for 0 and NoDate (exact comparisons).
inline bool IsNoDate(TDateTime value) noexcept { return value == 0.0 || value == NoDate; }

struct TDateTimeParts {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
  bool operator==(const TDateTimeParts&) const = default;
};

bool IsLeapYear(int year) noexcept;
int DaysInMonth(int year, int month) noexcept;  // 0 for a month outside 1..12

// Encoding raises EConvertError for a date or time that does not exist
// (years 1..9999, hours 0..23 and so on).
bool TryEncodeDate(int year, int month, int day, TDateTime& result) noexcept;
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) noexcept;
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec);

// Splits a date into its parts, rounded to the millisecond. Values outside the years
// 1..9999 (and NaN) raise EConvertError.
TDateTimeParts DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

// The date part (days) and the time part (fraction) of a value.
TDateTime DateOf(TDateTime value) noexcept;
TDateTime TimeOf(TDateTime value) noexcept;
// 1 = Monday ... 7 = Sunday.
int DayOfTheWeek(TDateTime value);

// The current time: local (the C library's time zone) and UTC, to the millisecond.
TDateTime Now();
// Milliseconds since 1970-01-01 UTC of the wall clock.
int64_t WallClockMs();
TDateTime NowUTC();
TDateTime Today();  // local date, midnight

// Time-zone conversions through the C library. NoDate and 0 pass unchanged.
TDateTime LocalToUTC(TDateTime local);
TDateTime UTCToLocal(TDateTime utc);

// Unix time (seconds since 1970-01-01 UTC, rounded) and script time (milliseconds).
int64_t DateTimeToUnix(TDateTime value);
TDateTime UnixToDateTime(int64_t seconds) noexcept;
int64_t DateTimeToJSTime(TDateTime value);
// Script time as date and time: ms / 86400000 + 25569; 0 gives 0.
TDateTime JSTimeToDateTime(double milliseconds) noexcept;

// ISO 8601 in UTC with milliseconds and a final "Z": "2024-05-01T12:30:05.123Z".
// When inputIsUTC is false the value is taken as local time and converted first.
// Raises EConvertError for a value that does not decode (outside 1..9999, NaN).
std::string DateToISO8601(TDateTime value, bool inputIsUTC = true);

// Reads the ISO 8601 forms: "YYYY-MM-DD", "YYYYMMDD", followed optionally by "T" (or a
// blank) and "hh:mm", "hh:mm:ss", "hh:mm:ss.fff" (any number of fraction digits; "," also
// separates the fraction) or the basic "hhmm[ss[.fff]]", followed optionally by "Z",
// "+hh:mm", "+hhmm" or "+hh" (or "-"). Surrounding blanks are ignored. A zone offset is
// applied so that the result is UTC; a text without zone designator is taken as UTC
// already. With returnUTC false the UTC result is converted to local time.
bool TryISO8601ToDate(std::string_view text, TDateTime& result, bool returnUTC = true) noexcept;
// As TryISO8601ToDate; raises EConvertError "'<text>' is not a valid ISO 8601 date".
TDateTime ISO8601ToDate(std::string_view text, bool returnUTC = true);

// The value's text as the variant conversion writes it: "YYYY-MM-DD" for a date without
// time, "YYYY-MM-DD hh:mm:ss" otherwise (".zzz" added when there are milliseconds).
std::string DateTimeToStr(TDateTime value);
// Reads what DateTimeToStr writes and the ISO 8601 forms above (without zone shift:
// the text is taken as it stands); also a time alone ("hh:mm[:ss[.zzz]]").
bool TryStrToDateTime(std::string_view text, TDateTime& result) noexcept;
TDateTime StrToDateTime(std::string_view text);  // EConvertError when unreadable

}  // namespace velmoran
