/*
 * Converts between a day count held in a double, calendar fields, Unix and script times, and text.
 * Decoding runs through SplitValue, which turns the double into a whole day and integer
 * milliseconds, and then CivilFromDays; encoding goes back through DaysFromCivil. Text is read by
 * ReadISO and ReadTime, which share one Cursor and leave it to their caller to reject leftover
 * characters. Below zero the time of day is subtracted from the day number instead of added, so
 * code that joins or splits the two parts must look at the sign.
 */
#include "common/base/date_time.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/exception.h"

namespace velmoran {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) noexcept {
  // Years are counted from March, which puts the leap day at the end of the year and lets one
  // formula give the day of the year. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and
  // doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) noexcept {
  z += 719468;
  // Dividing a negative z directly would round towards zero, so it is lowered first to get the
  // floor. This keeps doe within 0..146096, as its unsigned type requires.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last term matters only on the final day of
  // a 400-year era: doe 146096 gives 399, where it would otherwise give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March, so day 306 gives mp 10, which is January; January and February
  // then belong to the following calendar year.
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// 0001-01-01 and the day after 9999-12-31 as day numbers.
constexpr double MinDateTime = -693593.0;
constexpr double MaxDateTime = 2958466.0;

// Splits a value into its calendar day (days since 1970) and milliseconds of the day.
void SplitValue(TDateTime value, int64_t& unixDay, int64_t& msOfDay) {
  if (!std::isfinite(value) || value < MinDateTime || value >= MaxDateTime)
    throw EConvertError("Invalid argument to date decode");
  // The whole part is cut towards zero and the fraction taken as a magnitude, so -1.25 gives day
  // -1 and 06:00.
  double dayPart = std::trunc(value);
  int64_t ms = std::llround(std::fabs(value - dayPart) * static_cast<double>(MSecsPerDay));
  int64_t day = static_cast<int64_t>(dayPart);
  // Rounding can reach a full day: 1.9999999999 gives 86400000 ms and must become day 2 at 00:00.
  // The day rises for negative values too, because their time of day also runs forward.
  if (ms >= MSecsPerDay) {
    ms -= MSecsPerDay;
    ++day;
  }
  unixDay = day - static_cast<int64_t>(UnixDateDelta);
  msOfDay = ms;
}

struct tm ToTm(const TDateTimeParts& p) {
  struct tm t {};
  t.tm_year = p.Year - 1900;
  t.tm_mon = p.Month - 1;
  t.tm_mday = p.Day;
  t.tm_hour = p.Hour;
  t.tm_min = p.Minute;
  t.tm_sec = p.Second;
  // A negative flag leaves it to mktime to work out whether daylight saving time applies.
  t.tm_isdst = -1;
  return t;
}

// Seconds east of UTC that the local zone had at the UTC time t.
int64_t LocalOffsetAt(time_t t) {
  struct tm local {};
  if (!localtime_r(&t, &local)) throw EConvertError("Invalid argument to time zone conversion");
  // Reading the local fields as if they were UTC makes the difference the offset: in a zone two
  // hours east, t = 0 shows 02:00 and gives 7200.
  return static_cast<int64_t>(timegm(&local)) - static_cast<int64_t>(t);
}

// A small reader over the text of a date.
class Cursor {
public:
  explicit Cursor(std::string_view s) : fText(s) {}
  bool AtEnd() const { return fPos >= fText.size(); }
  char Peek() const { return AtEnd() ? '\0' : fText[fPos]; }
  bool Accept(char c) {
    // Peek also returns a zero character at the end, so AtEnd is needed to keep Accept from
    // stepping past the text.
    if (Peek() != c || AtEnd()) return false;
    ++fPos;
    return true;
  }
  // Exactly n digits.
  bool Digits(size_t n, int& out) {
    // Position and out change only on success, so a failed call consumes nothing.
    if (fPos + n > fText.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
      char c = fText[fPos + i];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    fPos += n;
    out = v;
    return true;
  }
  size_t CountDigits() const {
    size_t n = 0;
    while (fPos + n < fText.size() && fText[fPos + n] >= '0' && fText[fPos + n] <= '9') ++n;
    return n;
  }
  // The fraction digits after a decimal mark, as milliseconds (rounded).
  bool Fraction(double& ms) {
    // Digits after the third stay as part of a millisecond: "5" gives 500 and "1235" about 123.5.
    // SplitValue rounds later.
    size_t n = CountDigits();
    if (n == 0) return false;
    double f = 0, scale = 1;
    for (size_t i = 0; i < n; ++i) {
      scale /= 10;
      f += (fText[fPos + i] - '0') * scale;
    }
    fPos += n;
    ms = f * 1000.0;
    return true;
  }

private:
  std::string_view fText;
  size_t fPos = 0;
};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Time of day "hh:mm[:ss[.fff]]" or "hhmm[ss[.fff]]" as milliseconds.
bool ReadTime(Cursor& c, double& ms) {
  int h = 0, m = 0, s = 0;
  double frac = 0;
  if (!c.Digits(2, h)) return false;
  bool extended = c.Accept(':');
  if (!c.Digits(2, m)) return false;
  // With a colon after the hour, a second colon announces seconds; without one, two more digits
  // do. "12:30:05" and "123005" therefore give the same time, and "12:30" stops after the minutes.
  if (extended ? c.Accept(':') : c.CountDigits() >= 2) {
    if (!c.Digits(2, s)) return false;
    if (c.Accept('.') || c.Accept(',')) {
      if (!c.Fraction(frac)) return false;
    }
  }
  if (h > 23 || m > 59 || s > 59) return false;
  ms = (h * 3600.0 + m * 60.0 + s) * 1000.0 + frac;
  return true;
}

// The shared reader of ISO 8601 texts. offsetMinutes receives the zone offset found.
bool ReadISO(std::string_view text, TDateTime& result, bool& hasZone, int& offsetMinutes) {
  Cursor c(TrimBlanks(text));
  int y = 0, mo = 0, d = 0;
  if (!c.Digits(4, y)) return false;
  // The first hyphen settles the form for the whole date, so "2024-0501" is refused.
  if (c.Accept('-')) {
    if (!c.Digits(2, mo) || !c.Accept('-') || !c.Digits(2, d)) return false;
  } else if (!c.Digits(2, mo) || !c.Digits(2, d)) {
    return false;
  }
  TDateTime date;
  if (!TryEncodeDate(y, mo, d, date)) return false;
  double ms = 0;
  if (c.Accept('T') || c.Accept('t') || c.Accept(' ')) {
    if (!ReadTime(c, ms)) return false;
  }
  hasZone = false;
  offsetMinutes = 0;
  if (c.Accept('Z') || c.Accept('z')) {
    hasZone = true;
  } else if (c.Peek() == '+' || c.Peek() == '-') {
    int sign = c.Peek() == '-' ? -1 : 1;
    // Steps over the sign already seen by Peek.
    c.Accept(c.Peek());
    int oh = 0, om = 0;
    if (!c.Digits(2, oh)) return false;
    if (c.Accept(':')) {
      if (!c.Digits(2, om)) return false;
    } else if (c.CountDigits() >= 2) {
      // The result can be ignored because two digits have just been counted. A single leftover
      // digit stays unread and fails the AtEnd test below.
      c.Digits(2, om);
    }
    if (oh > 23 || om > 59) return false;
    hasZone = true;
    offsetMinutes = sign * (oh * 60 + om);
  }
  if (!c.AtEnd()) return false;
  // Days before 1899-12-30 count their time of day backwards from the day number.
  double time = ms / static_cast<double>(MSecsPerDay);
  if (offsetMinutes == 0) {
    result = date >= 0 ? date + time : date - time;
    return true;
  }
  // Shift on a continuous scale of milliseconds, then map back to a day and a time.
  int64_t unixDay = static_cast<int64_t>(date) - static_cast<int64_t>(UnixDateDelta);
  // An offset can move the time into another day, so it is applied before splitting.
  // "2024-05-01T01:00+02:00" has day 19844 and becomes day 19843 at 23:00, that is 45412.9583. The
  // floor below keeps the time of day positive before 1970 as well.
  double instantMs = static_cast<double>(unixDay) * MSecsPerDay + ms - offsetMinutes * 60000.0;
  double days = std::floor(instantMs / MSecsPerDay);
  double t = (instantMs - days * MSecsPerDay) / static_cast<double>(MSecsPerDay);
  double newDate = days + UnixDateDelta;
  result = newDate >= 0 ? newDate + t : newDate - t;
  return true;
}

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%.2d", v);
  return buf;
}

}  // namespace

bool IsLeapYear(int year) noexcept {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) noexcept {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Must come before the table lookup, which would otherwise read outside the array.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) noexcept {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  // 1899-12-30 encodes as 0, which IsNoDate takes for a missing date.
  result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month),
                                             static_cast<unsigned>(day))) +
           UnixDateDelta;
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) noexcept {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999)
    return false;
  result = ((hour * 3600 + minute * 60 + second) * 1000.0 + msec) / static_cast<double>(MSecsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, minute, second, msec, r))
    throw EConvertError("Invalid argument to time encode");
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec) {
  TDateTime date = EncodeDate(year, month, day);
  TDateTime time = EncodeTime(hour, minute, second, msec);
  // For 1899-12-29 06:00 the parts are -1 and 0.25, giving -1.25; adding them would give -0.75, a
  // time on another day.
  return date >= 0 ? date + time : date - time;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  int64_t unixDay, ms;
  SplitValue(value, unixDay, ms);
  TDateTimeParts p;
  CivilFromDays(unixDay, p.Year, p.Month, p.Day);
  // For 45005123 ms the steps give 12 hours, 750 % 60 = 30 minutes, 45005 % 60 = 5 seconds and 123
  // ms.
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MilliSecond = static_cast<int>(ms % 1000);
  return p;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  TDateTimeParts p = DecodeDateTime(value);
  year = p.Year;
  month = p.Month;
  day = p.Day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  TDateTimeParts p = DecodeDateTime(value);
  hour = p.Hour;
  minute = p.Minute;
  second = p.Second;
  msec = p.MilliSecond;
}

// Neither function rounds to the millisecond, so just before midnight DateOf can stay on the day
// that DecodeDateTime has already left.
TDateTime DateOf(TDateTime value) noexcept { return std::trunc(value); }
TDateTime TimeOf(TDateTime value) noexcept { return std::fabs(value - std::trunc(value)); }

// Adding 7 after the remainder keeps days before 1970 from going negative: day -1 gives 2, a
// Wednesday, returned as 3.
int DayOfTheWeek(TDateTime value) {
  int64_t unixDay, ms;
  SplitValue(value, unixDay, ms);
  // 1970-01-01 was a Thursday (4).
  int64_t w = ((unixDay % 7) + 7 + 3) % 7;  // 0 = Monday
  return static_cast<int>(w) + 1;
}

int64_t WallClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TDateTime NowUTC() { return JSTimeToDateTime(static_cast<double>(WallClockMs())); }

TDateTime Now() {
  // Seconds and milliseconds come from one clock reading, so they belong together. A leap second
  // is held at 59 because EncodeTime refuses 60.
  const int64_t ms = WallClockMs();
  struct tm local {};
  const time_t secs = static_cast<time_t>(ms / 1000);
  localtime_r(&secs, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ms % 1000));
}

TDateTime Today() { return DateOf(Now()); }

TDateTime LocalToUTC(TDateTime local) {
  if (IsNoDate(local)) return local;
  TDateTimeParts p = DecodeDateTime(local);
  struct tm t = ToTm(p);
  // mktime may rewrite the fields it is given, so timegm gets its own copy. Two hours east, 12:00
  // local is the instant 10:00 UTC, the offset is 7200 and two hours are taken off.
  struct tm asUtc = ToTm(p);
  time_t instant = mktime(&t);
  int64_t offset = static_cast<int64_t>(timegm(&asUtc)) - static_cast<int64_t>(instant);
  return local - static_cast<double>(offset) / SecsPerDay;
}

TDateTime UTCToLocal(TDateTime utc) {
  if (IsNoDate(utc)) return utc;
  int64_t unixDay, ms;
  SplitValue(utc, unixDay, ms);
  time_t t = static_cast<time_t>(unixDay * SecsPerDay + ms / 1000);
  return utc + static_cast<double>(LocalOffsetAt(t)) / SecsPerDay;
}

int64_t DateTimeToUnix(TDateTime value) {
  // Checked first because llround has no defined result for NaN or infinity. Zero is not treated
  // as missing here and gives -2209161600.
  if (!std::isfinite(value)) throw EConvertError("Invalid argument to date decode");
  return std::llround((value - UnixDateDelta) * SecsPerDay);
}

TDateTime UnixToDateTime(int64_t seconds) noexcept {
  return static_cast<double>(seconds) / SecsPerDay + UnixDateDelta;
}

int64_t DateTimeToJSTime(TDateTime value) {
  if (!std::isfinite(value)) throw EConvertError("Invalid argument to date decode");
  return std::llround((value - UnixDateDelta) * MSecsPerDay);
}

TDateTime JSTimeToDateTime(double milliseconds) noexcept {
  // Script time 0 becomes a missing date, whereas UnixToDateTime(0) gives 25569.
  if (milliseconds == 0) return 0;
  return milliseconds / static_cast<double>(MSecsPerDay) + UnixDateDelta;
}

std::string DateToISO8601(TDateTime value, bool inputIsUTC) {
  // NoDate passes through LocalToUTC unchanged and then raises in DecodeDateTime; 0 is written as
  // 1899-12-30.
  TDateTime utc = inputIsUTC ? value : LocalToUTC(value);
  TDateTimeParts p = DecodeDateTime(utc);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", p.Year, p.Month, p.Day,
                p.Hour, p.Minute, p.Second, p.MilliSecond);
  return buf;
}

bool TryISO8601ToDate(std::string_view text, TDateTime& result, bool returnUTC) noexcept {
  try {
    TDateTime r;
    bool hasZone;
    int offset;
    if (!ReadISO(text, r, hasZone, offset)) return false;
    // UTCToLocal can raise, and the catch below keeps that inside this noexcept function. On
    // failure result is left as it was.
    result = returnUTC ? r : UTCToLocal(r);
    return true;
  } catch (...) {
    return false;
  }
}

TDateTime ISO8601ToDate(std::string_view text, bool returnUTC) {
  TDateTime r;
  if (!TryISO8601ToDate(text, r, returnUTC))
    throw EConvertError("'" + std::string(text) + "' is not a valid ISO 8601 date");
  return r;
}

std::string DateTimeToStr(TDateTime value) {
  TDateTimeParts p = DecodeDateTime(value);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d", p.Year, p.Month, p.Day);
  std::string s = buf;
  // Tests the rounded parts, so a value that rounds to midnight is written as a date alone.
  if (p.Hour || p.Minute || p.Second || p.MilliSecond) {
    s += ' ' + TwoDigits(p.Hour) + ':' + TwoDigits(p.Minute) + ':' + TwoDigits(p.Second);
    if (p.MilliSecond) {
      std::snprintf(buf, sizeof buf, ".%.3d", p.MilliSecond);
      s += buf;
    }
  }
  return s;
}

bool TryStrToDateTime(std::string_view text, TDateTime& result) noexcept {
  // Dates are tried first, so "20240501" is a date, while "123005" has no day digits left and is
  // read below as 12:30:05. A lone "00:00" gives 0, the same as a missing date.
  if (TryISO8601ToDate(text, result, true)) return true;
  Cursor c(TrimBlanks(text));
  double ms = 0;
  if (ReadTime(c, ms) && c.AtEnd()) {
    result = ms / static_cast<double>(MSecsPerDay);
    return true;
  }
  return false;
}

TDateTime StrToDateTime(std::string_view text) {
  TDateTime r;
  if (!TryStrToDateTime(text, r))
    throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
  return r;
}

}  // namespace velmoran
