/*
 * Translates setting values to and from tagged text and looks them up in a local copy of the
 * server's table. Lookups go through Table, which fetches the copy when none is held. Changes go
 * to the server first and then drop the copy, so the next lookup sees the server's state. Encode
 * and Decode must be changed together, since the three-character tag is what carries the type.
 */
#include "client/session/lists/server_settings.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "common/base/date_time.h"
#include "common/base/format.h"
#include "common/base/integer_var_types.h"
#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"
#include "common/contracts/session_contract.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// Only minutes and seconds are padded. Milliseconds are written as a plain count: 5 March 2024,
// 14:07:09 and 50 ms gives "5.3.2024 14:07:09.50", and ParseDate reads the 50 back as 50 ms, not
// as half a second.
std::string DateText(TDateTime value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  std::string text = std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year);
  if (hour == 0 && minute == 0 && second == 0 && msec == 0) return text;
  char time[32];
  std::snprintf(time, sizeof time, " %d:%02d:%02d.%d", hour, minute, second, msec);
  return text + time;
}

// The whole text must be a number: "12x", an empty text or a leading blank fails.
bool ReadInt(const std::string& text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The result is written only on success. The time may be missing, but after a blank, hour and
// minute are required; seconds and milliseconds are optional.
bool ParseDate(const std::string& text, TDateTime& result) {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, msec = 0;
  const size_t blank = text.find(' ');
  const std::string date = text.substr(0, blank);
  // Searching from npos finds nothing, whereas npos + 1 would wrap to 0 and restart at the
  // beginning. For "5.3.2024" the dots are at 1 and 3, giving 5, 3 and 2024.
  const size_t d1 = date.find('.'), d2 = date.find('.', d1 == std::string::npos ? d1 : d1 + 1);
  if (d1 == std::string::npos || d2 == std::string::npos) return false;
  if (!ReadInt(date.substr(0, d1), day) || !ReadInt(date.substr(d1 + 1, d2 - d1 - 1), month) ||
      !ReadInt(date.substr(d2 + 1), year))
    return false;
  if (blank != std::string::npos) {
    const std::string time = text.substr(blank + 1);
    const size_t t1 = time.find(':'), t2 = time.find(':', t1 == std::string::npos ? t1 : t1 + 1);
    const size_t dot = time.find('.');
    if (t1 == std::string::npos || !ReadInt(time.substr(0, t1), hour)) return false;
    const size_t minuteEnd = t2 == std::string::npos ? time.size() : t2;
    if (!ReadInt(time.substr(t1 + 1, minuteEnd - t1 - 1), minute)) return false;
    if (t2 != std::string::npos) {
      const size_t secondEnd = dot == std::string::npos ? time.size() : dot;
      // The dot lies behind the second colon here, as an earlier one would have failed the hour or
      // minute; the length therefore cannot wrap below zero.
      if (!ReadInt(time.substr(t2 + 1, secondEnd - t2 - 1), second)) return false;
      if (dot != std::string::npos && !ReadInt(time.substr(dot + 1), msec)) return false;
    }
  }
  TDateTime datePart = 0, timePart = 0;
  if (!TryEncodeDate(year, month, day, datePart) || !TryEncodeTime(hour, minute, second, msec, timePart)) return false;
  // Before day zero the time fraction counts away from zero: day -1 at 6:00 is -1.25, not -0.75.
  result = datePart + (datePart < 0 ? -timePart : timePart);
  return true;
}

}  // namespace

std::string TServerSettings::Encode(const Variant& value) {
  const uint16_t type = value.Type();
  if (VarTypeIsStr(type)) return value.AsString();
  if (VarTypeIsInteger(type)) return "#N:" + value.AsString();
  switch (type) {
    case varBoolean:
      return value.AsBoolean() ? "#B:True" : "#B:False";
    // These three share one tag, so each comes back as a double.
    case varSingle:
    case varDouble:
    case varCurrency:
      return "#F:" + FloatToStr(value.AsDouble());
    case varDate:
      return "#D:" + DateText(value.AsDate());
    default:
      return {};
  }
}

Variant TServerSettings::Decode(const std::string& text, const Variant& defaultValue) {
  // Guarded because substr(3) throws on a text shorter than the tag.
  const std::string rest = text.size() >= 3 ? text.substr(3) : std::string();
  if (text.starts_with("#N:")) {
    int64_t number = 0;
    // Trailing characters or a number beyond 64 bits lead to the default. "#N:7" gives a 32-bit
    // value, "#N:2147483648" a 64-bit one.
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // As the local settings read it: a 32-bit number comes back as one (a script number),
    // only a larger one as a 64-bit number.
    if (ec == std::errc() && end == rest.data() + rest.size() && !rest.empty())
      return number >= INT32_MIN && number <= INT32_MAX ? Variant(static_cast<int32_t>(number)) : Variant(number);
    return Variant(V2Int(defaultValue, 0));
  }
  if (text.starts_with("#F:")) {
    double number = 0;
    // from_chars ignores the locale: "1.5" converts everywhere, while "1,5" stops at the comma and
    // gives the default.
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (ec == std::errc() && end == rest.data() + rest.size() && !rest.empty()) return Variant(number);
    return Variant(V2Float(defaultValue, 0));
  }
  if (text.starts_with("#B:")) {
    if (AsciiSameText(rest, "True")) return Variant(true);
    if (AsciiSameText(rest, "False")) return Variant(false);
    return Variant(V2Bool(Variant(rest), V2Bool(defaultValue, false)));
  }
  if (text.starts_with("#D:")) {
    TDateTime date = 0;
    if (ParseDate(rest, date)) return Variant::FromDate(date);
    return Variant::FromDate(V2DateTime(defaultValue));
  }
  // Untagged text, the empty one included, is returned as it is and the default is not used.
  return Variant(text);
}

IData* TServerSettings::Table() {
  // A null answer is not remembered, so the next call asks again. The returned pointer is good
  // only until SetValue or DeleteValue drops the table.
  if (!fData) fData = fOp->SettingsRead();
  return fData.get();
}

Variant TServerSettings::ValueDefault(const std::string& ident, const Variant& defaultValue) {
  IData* data = Table();
  const int32_t rows = data ? data->GetRecordsCount() : 0;
  for (int32_t r = 0; r < rows; ++r)
    if (AsciiSameText(V2Str(data->GetValue(r, 0)), ident)) return Decode(V2Str(data->GetValue(r, 1)), defaultValue);
  // Without a matching row the default is returned in its own type, unconverted.
  return defaultValue;
}

bool TServerSettings::ValueExists(const std::string& ident) {
  IData* data = Table();
  const int32_t rows = data ? data->GetRecordsCount() : 0;
  for (int32_t r = 0; r < rows; ++r)
    if (AsciiSameText(V2Str(data->GetValue(r, 0)), ident)) return true;
  return false;
}

std::vector<std::string> TServerSettings::Identifiers() {
  std::vector<std::string> names;
  IData* data = Table();
  const int32_t rows = data ? data->GetRecordsCount() : 0;
  // Names keep the table's order, repeated ones included.
  for (int32_t r = 0; r < rows; ++r) names.push_back(V2Str(data->GetValue(r, 0)));
  return names;
}

void TServerSettings::SetValue(const std::string& ident, const Variant& value) {
  // If the server call throws, the copy is kept, still matching what was read before.
  fOp->SettingsUpdate(ident, Variant(Encode(value)));
  fData = nullptr;
}

void TServerSettings::DeleteValue(const std::string& ident) {
  fOp->SettingsDelete(ident);
  fData = nullptr;
}

void TServerSettings::Clear() { throw Exception("ServerSettings.Clear() method is not supported"); }

}  // namespace velmoran
