/*
 * Builds tabular data in memory and saves it in binary form. DataFrame writes given texts as they
 * are, while EncodeRows first gathers the columns of all rows and then converts each JSON value
 * with JsonScalar. Both end in SaveData.
 */
#include "testserver/row_frames.h"

#include <algorithm>
#include <charconv>

#include "common/base/date_time.h"
#include "common/model/data.h"
#include "platform/stream.h"
#include "testserver/json_values.h"

namespace velmoran::testserver {

namespace {

// A compact JSON scalar as a variant: a text, an integer, a number, true, false, null or
// a date in its wire form {"type":"date","value":"<ISO 8601>"}.
Variant JsonScalar(const std::string& json) {
  static const std::string kDateStart = R"({"type":"date","value":")", kDateEnd = "\"}";
  TDateTime date = 0;
  // The length test comes first because the substr length below would wrap around on a shorter
  // text. A date that does not parse falls through to the last line and stays JSON text.
  if (json.size() > kDateStart.size() + kDateEnd.size() && json.compare(0, kDateStart.size(), kDateStart) == 0 &&
      json.compare(json.size() - kDateEnd.size(), kDateEnd.size(), kDateEnd) == 0 &&
      TryISO8601ToDate(json.substr(kDateStart.size(), json.size() - kDateStart.size() - kDateEnd.size()), date))
    return Variant::FromDate(date);
  // A text with its escapes read ("\n", "\"", ...).
  if (json.size() >= 2 && json.front() == '"') return Variant(JsonText(json));
  if (json == "true" || json == "false") return Variant(json == "true");
  if (json == "null") return Variant::Null();
  int64_t whole = 0;
  const auto [end, ec] = std::from_chars(json.data(), json.data() + json.size(), whole);
  // The integer counts only if it uses up the whole text: "12.5" stops at the point and is read as
  // a number below, as is an integer beyond 64 bits.
  if (ec == std::errc() && end == json.data() + json.size()) return Variant(whole);
  double number = 0;
  const auto [dend, dec] = std::from_chars(json.data(), json.data() + json.size(), number);
  if (dec == std::errc() && dend == json.data() + json.size()) return Variant(number);
  return Variant(json);
}

std::string SaveData(TData& data) {
  TMemoryStream stream;
  data.SaveToStream(stream, dsfBinary);
  return stream.ToString();
}

}  // namespace

std::string DataFrame(const std::vector<std::string>& fields, const std::vector<std::string>& row) {
  RefPtr<TData> data(New<TData>());
  for (const auto& f : fields) data->GetFields()->Add(f);
  if (!row.empty()) {
    data->SetRecordsCount(1);
    // The texts go by position, row[i] into the i-th field.
    for (size_t i = 0; i < row.size(); ++i) data->SetValue(0, static_cast<int32_t>(i), Variant(row[i]));
  }
  return SaveData(*data);
}

std::string EncodeRows(const std::vector<StoredRow>& rows) {
  RefPtr<TData> data(New<TData>());
  if (!rows.empty()) data->SetSource(RowStorage(rows.front()));
  // "ID" is there from the start, so even a frame without rows has that column.
  std::vector<std::string> fields = {"ID"};
  for (const auto& row : rows)
    for (const auto& field : row)
      if (field.first != kRowStorage && std::find(fields.begin(), fields.end(), field.first) == fields.end())
        fields.push_back(field.first);
  for (const auto& f : fields) data->GetFields()->Add(f);
  data->SetRecordsCount(static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (const auto& [name, json] : rows[r])
      if (name != kRowStorage) data->SetValueByName(static_cast<int32_t>(r), name, JsonScalar(json));
  return SaveData(*data);
}

}  // namespace velmoran::testserver
