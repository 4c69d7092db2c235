/*
 * Keeps named variants as registry strings and turns them back, with one registry key for each
 * section. SetValue goes through EncodeValue and ValueDefault through DecodeValue, and a
 * three-character prefix carries the type between the two. The root object owns the one TRegistry,
 * and its whole tree of child sections shares it together with whichever key is open, so the
 * methods that read or write values open their own key first. Stream and date values of the binary
 * methods bypass the text encoding.
 */
#include "common/services/settings.h"

#include <algorithm>
#include <cstdint>

#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "common/services/environment.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

constexpr const char* kRootKey = "\\Software\\Velmoran";
constexpr std::string_view kBool = "#B:", kInt = "#N:", kFloat = "#F:", kDate = "#D:";

// d.M.yyyy, and h:mm:ss.z unless the time is midnight.
std::string FormatDate(TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  std::string text = std::to_string(p.Day) + "." + std::to_string(p.Month) + "." + std::to_string(p.Year);
  if (p.Hour || p.Minute || p.Second || p.MilliSecond) {
    auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    // Milliseconds are a plain count, not a decimal fraction: 5 ms is written ".5", and
    // TryReadDate takes that as 5 ms again.
    text +=
        " " + std::to_string(p.Hour) + ":" + two(p.Minute) + ":" + two(p.Second) + "." + std::to_string(p.MilliSecond);
  }
  return text;
}

// Splits the text into unsigned decimal numbers. An empty part fails, so "", "1..2" and "1." are
// refused, and the digit test keeps out signs and blanks. After a failure the vector may hold the
// parts read so far, so it counts only when the result is true.
bool ReadNumbers(std::string_view text, char separator, std::vector<int32_t>& numbers) {
  numbers.clear();
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(text.find(separator, start), text.size());
    int32_t n = 0;
    const std::string_view part = text.substr(start, end - start);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos || !TryStrToInt(part, n))
      return false;
    numbers.push_back(n);
    if (end == text.size()) return true;
    start = end + 1;
  }
}

// What FormatDate writes; also without seconds or milliseconds.
bool TryReadDate(std::string_view text, TDateTime& result) {
  const size_t blank = text.find(' ');
  std::vector<int32_t> date, time{0, 0, 0}, msec{0};
  // Without a blank, substr gets npos and takes the whole text as the date.
  if (!ReadNumbers(text.substr(0, blank), '.', date) || date.size() != 3) return false;
  if (blank != std::string_view::npos) {
    std::string_view rest = text.substr(blank + 1);
    const size_t dot = rest.find('.');
    // The milliseconds must come off before the split at colons, because a part such as "09.250"
    // would fail the digit test.
    if (dot != std::string_view::npos) {
      if (!ReadNumbers(rest.substr(dot + 1), '.', msec) || msec.size() != 1) return false;
      rest = rest.substr(0, dot);
    }
    if (!ReadNumbers(rest, ':', time) || time.size() < 2 || time.size() > 3) return false;
    // A missing second counts as 0: "14:07" becomes 14, 7, 0.
    time.resize(3, 0);
  }
  TDateTime day = 0, clock = 0;
  if (!TryEncodeDate(date[2], date[1], date[0], day) || !TryEncodeTime(time[0], time[1], time[2], msec[0], clock))
    return false;
  // In a TDateTime the time of day counts away from zero, also before day 0. Day -1 at 06:00 is -1
  // - 0.25 = -1.25; adding would give -0.75, which is 18:00 of day 0.
  result = day < 0 ? day - clock : day + clock;
  return true;
}

int32_t IntDefault(const Variant& value) {
  try {
    if (value.IsString()) {
      int32_t n = 0;
      return TryStrToInt(value.StringView(), n) ? n : 0;
    }
    if (value.Type() == varSingle || value.Type() == varDouble || value.Type() == varCurrency)
      return static_cast<int32_t>(value.AsDouble());
    if (value.IsOrdinal()) return value.AsInteger();
  } catch (const Exception&) {
  }
  return 0;
}

// Whatever holds no usable date, including a conversion that raises, ends as NoDate, so
// DecodeValue can still answer with a date variant.
TDateTime DateDefault(const Variant& value) {
  if (VarIsNullOrEmpty(value) || (value.IsString() && value.StringView().empty())) return NoDate;
  try {
    const TDateTime date = value.AsDate();
    return IsNoDate(date) ? NoDate : date;
  } catch (const Exception&) {
    return NoDate;
  }
}

}  // namespace

// The returned pointer stays owned by the list. It remains valid when later children are added,
// since a growing vector moves the RefPtrs and not the objects they point to.
TSettings* TSettingsList::Get(const std::string& name) {
  for (const RefPtr<TSettings>& child : fList)
    if (child->Name() == name) return child.get();
  fList.emplace_back(New<TSettings>(name, fParent));
  return fList.back().get();
}

TSettings::TSettings(std::string name, TSettings* parent, std::string storeFolder)
    : fParent(parent), fName(std::move(name)), fStoreFolder(std::move(storeFolder)) {}

TSettings::~TSettings() = default;

// Built from the parents at each call: a child "Grid" of "Layout" below the root "App" gives
// "App\Layout\Grid".
std::string TSettings::SectionName() const { return fParent ? fParent->SectionName() + "\\" + fName : fName; }

std::string TSettings::Key() const { return std::string(kRootKey) + "\\" + SectionName(); }

// Climbs to the root, so a store folder given to a child has no effect. The reference belongs to
// the root and must not outlive it.
TRegistry& TSettings::IniFile() {
  if (fParent) return fParent->IniFile();
  if (!fReg) fReg = fStoreFolder.empty() ? std::make_unique<TRegistry>() : std::make_unique<TRegistry>(fStoreFolder);
  return *fReg;
}

std::string TSettings::EncodeValue(const Variant& value) {
  const uint16_t type = value.Type();
  if (value.IsString()) return value.AsString();
  if (type == varBoolean) return std::string(kBool) + (value.AsBoolean() ? "True" : "False");
  if (type == varUInt64) return std::string(kInt) + UIntToStr(value.AsUInt64());
  if (value.IsOrdinal()) return std::string(kInt) + IntToStr(value.AsInt64());
  if (type == varCurrency) return std::string(kFloat) + CurrToStr(value.AsCurrency());
  if (value.IsFloat()) return std::string(kFloat) + FloatToStr(value.AsDouble());
  if (type == varDate) return std::string(kDate) + FormatDate(value.AsDate());
  throw EConvertError("A setting cannot keep a value of the variant type " + std::to_string(type) +
                      " (arrays and objects are not kept)");
}

// The prefix alone decides the type of the result. If the text behind it does not parse, the
// default is converted to that type: "#N:x" with the default "40" gives the integer 40.
Variant TSettings::DecodeValue(const std::string& text, const Variant& defaultValue) {
  // A text shorter than a prefix must not reach substr(3), which throws when the start lies beyond
  // the end.
  const std::string_view rest = text.size() >= 3 ? std::string_view(text).substr(3) : std::string_view();
  if (text.starts_with(kInt)) {
    int64_t n = 0;
    if (!TryStrToInt64(rest, n)) return Variant(IntDefault(defaultValue));
    // A number beyond 32 bits was written from a 64-bit one: it comes back whole.
    if (n >= INT32_MIN && n <= INT32_MAX) return Variant(static_cast<int32_t>(n));
    return Variant(static_cast<long long>(n));
  }
  if (text.starts_with(kFloat)) {
    double d = 0;
    return Variant(TryStrToFloat(rest, d) ? d : V2Float(defaultValue, 0));
  }
  if (text.starts_with(kBool)) {
    bool b = false;
    return Variant(TryStrToBool(rest, b) ? b : V2Bool(defaultValue, false));
  }
  if (text.starts_with(kDate)) {
    TDateTime date = 0;
    return Variant::FromDate(TryReadDate(rest, date) ? date : DateDefault(defaultValue));
  }
  return Variant(text);
}

void TSettings::SetValue(const std::string& ident, const Variant& value) {
  TRegistry& store = IniFile();
  if (VarIsNullOrEmpty(value)) {
    if (store.OpenKey(Key(), false)) store.DeleteValue(ident);
    return;
  }
  // Encoded before the key is opened for writing, so a value that cannot be kept raises while the
  // store is still untouched.
  const std::string text = EncodeValue(value);
  store.OpenKey(Key(), true);
  store.WriteString(ident, text);
}

Variant TSettings::ValueDefault(const std::string& ident, const Variant& defaultValue) {
  TRegistry& store = IniFile();
  if (!store.OpenKeyReadOnly(Key())) return defaultValue;
  // A missing value takes the way of a stored one through its text: in an existing section the
  // integer default 5 comes back as the string "5".
  const std::string text = store.ValueExists(ident) ? store.ReadString(ident) : V2Str(defaultValue);
  return DecodeValue(text, defaultValue);
}

// The name may stand for a child section, a value or both, so both are removed. A child object
// already handed out by GetSettings stays usable, and its next write makes the section again.
void TSettings::DeleteValue(const std::string& ident) {
  TRegistry& store = IniFile();
  store.DeleteKey(Key() + "\\" + ident);
  if (store.OpenKey(Key(), false)) store.DeleteValue(ident);
}

std::vector<std::string> TSettings::Identifiers() {
  TRegistry& store = IniFile();
  if (!store.OpenKeyReadOnly(Key())) return {};
  std::vector<std::string> names = store.GetValueNames();
  // Names that differ only in letter case compare equal, and the stable sort leaves them in the
  // store's order.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return AsciiLowerCase(a) < AsciiLowerCase(b); });
  return names;
}

bool TSettings::ValueExists(const std::string& ident) {
  TRegistry& store = IniFile();
  return store.OpenKeyReadOnly(Key()) && store.ValueExists(ident);
}

bool TSettings::Exists() { return IniFile().KeyExists(Key()); }

void TSettings::Delete() { IniFile().DeleteKey(Key()); }

// The stream is emptied before each read: an earlier, longer value left behind its end
// would be read as part of this one (its stored bytes and the tail of another value).
TMemoryStream& TSettings::GetStreamValue(const std::string& ident) {
  if (!fStream) fStream = std::make_unique<TMemoryStream>();
  fStream->Clear();
  TRegistry& store = IniFile();
  if (store.OpenKeyReadOnly(Key())) {
    const std::vector<uint8_t> bytes = store.ReadBinaryData(ident);
    if (!bytes.empty()) fStream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  fStream->SetPosition(0);
  return *fStream;
}

// The bytes are collected before the store is opened, so a failing read leaves the old value in
// place. The caller's stream is moved: it is rewound and then read to its end.
void TSettings::SetStreamValue(const std::string& ident, TStream& value) {
  value.SetPosition(0);
  const std::string bytes = value.ReadRest();
  TRegistry& store = IniFile();
  store.OpenKey(Key(), true);
  store.WriteBinaryData(ident, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

TDateTime TSettings::GetDateValue(const std::string& ident, TDateTime defaultValue) {
  TRegistry& store = IniFile();
  // Either a missing section or a missing value gives the default unchanged, without any
  // conversion.
  if (!store.OpenKeyReadOnly(Key()) || !store.ValueExists(ident)) return defaultValue;
  return store.ReadDateTime(ident);
}

void TSettings::SetDateValue(const std::string& ident, TDateTime value) {
  TRegistry& store = IniFile();
  store.OpenKey(Key(), true);
  store.WriteDateTime(ident, value);
}

TSettings* TSettings::GetSettings(const std::string& name) {
  if (!fSettings) fSettings = std::make_unique<TSettingsList>(this);
  return fSettings->Get(name);
}

TSettings& Settings() {
  // The application name is read only at the first call, so it must be settled by then; a later
  // change does not move the section.
  static RefPtr<TSettings> instance(New<TSettings>(Environment().ApplicationName()));
  return *instance;
}

}  // namespace velmoran
