#include "communication/served_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>

#include "common/base/date_time.h"
#include "common/model/data.h"
#include "platform/stream.h"

namespace velmoran::test {

using namespace testserver;

namespace {

testserver::ServerOptions StoreOptions() {
  ServerOptions options;
  options.store = true;
  return options;
}

// A compact JSON scalar as a variant: a text, an integer, a number, true, false, null or
// a date in its wire form {"type":"date","value":"<ISO 8601>"}.
Variant JsonScalar(const std::string& json) {
  static const std::string kDateStart = R"({"type":"date","value":")", kDateEnd = "\"}";
  TDateTime date = 0;
  if (json.size() > kDateStart.size() + kDateEnd.size() && json.compare(0, kDateStart.size(), kDateStart) == 0 &&
      json.compare(json.size() - kDateEnd.size(), kDateEnd.size(), kDateEnd) == 0 &&
      TryISO8601ToDate(json.substr(kDateStart.size(), json.size() - kDateStart.size() - kDateEnd.size()), date))
    return Variant::FromDate(date);
  if (json.size() >= 2 && json.front() == '"') return Variant(json.substr(1, json.size() - 2));
  if (json == "true" || json == "false") return Variant(json == "true");
  if (json == "null") return Variant::Null();
  int64_t whole = 0;
  const auto [end, ec] = std::from_chars(json.data(), json.data() + json.size(), whole);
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
    for (size_t i = 0; i < row.size(); ++i) data->SetValue(0, static_cast<int32_t>(i), Variant(row[i]));
  }
  return SaveData(*data);
}

std::string EncodeRows(const std::vector<StoredRow>& rows) {
  RefPtr<TData> data(New<TData>());
  std::vector<std::string> fields = {"ID"};
  for (const auto& row : rows)
    for (const auto& field : row)
      if (std::find(fields.begin(), fields.end(), field.first) == fields.end()) fields.push_back(field.first);
  for (const auto& f : fields) data->GetFields()->Add(f);
  data->SetRecordsCount(static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (const auto& [name, json] : rows[r]) data->SetValueByName(static_cast<int32_t>(r), name, JsonScalar(json));
  return SaveData(*data);
}

Reply JsonReply(std::string json, std::vector<std::string> frames) {
  Reply r;
  r.json = std::move(json);
  r.frames = std::move(frames);
  return r;
}

Reply AnswerReply(const std::string& results, std::vector<std::string> frames) {
  std::string json = TestServer::ResponseJson(results, frames);
  return JsonReply(std::move(json), std::move(frames));
}

std::vector<std::string> Params(const RequestRecord& request) {
  std::vector<std::string> out;
  for (const auto& p : request.params) out.push_back(p.name + "=" + p.value);
  return out;
}

bool ParamsMatch(const std::vector<std::string>& sent, const std::vector<std::string>& expected) {
  if (sent.size() != expected.size()) return false;
  for (size_t i = 0; i < sent.size(); ++i) {
    const std::string& e = expected[i];
    const size_t eq = e.find('=');
    if (eq != std::string::npos && e.compare(eq, std::string::npos, "=<any>") == 0) {
      if (sent[i].compare(0, eq + 1, e, 0, eq + 1) != 0) return false;
    } else if (eq != std::string::npos && e.compare(eq, std::string::npos, "=<object>") == 0) {
      const std::string& s = sent[i];
      if (s.compare(0, eq + 1, e, 0, eq + 1) != 0 || s.size() <= eq + 1 || (s[eq + 1] != '{' && s[eq + 1] != '['))
        return false;
    } else if (sent[i] != e) {
      return false;
    }
  }
  return true;
}

TServedSession::TServedSession() : server(StoreOptions()) {
  const std::string user = DataFrame({"ID", "NAME"}, {"U1", "anna"});
  server.SetReply("/login", AnswerReply(TestServer::Result("loginSuccess", "true") + "," +
                                            TestServer::Result("sid", std::to_string(kServerSessionID)),
                                        {user}));
  server.SetRowEncoder(EncodeRows);
  TTransportOptions o;
  o.caFile = server.CaFile();
  o.connectTimeoutMs = 10000;
  session = RefPtr<TClientSession>(New<TClientSession>(o));
}

void TServedSession::Login() {
  session->GranteeLogin("127.0.0.1:" + std::to_string(server.Port()), "anna", "ENCRYPTED", "PC1", "UID1",
                        "vel.moran.cmd");
}

std::vector<RequestRecord> TServedSession::Requests() const {
  auto all = server.Requests();
  if (!all.empty() && all.front().path == "/login") all.erase(all.begin());
  return all;
}

RequestRecord TServedSession::Last() const {
  const auto all = Requests();
  EXPECT_FALSE(all.empty()) << "no request after the login";
  return all.empty() ? RequestRecord() : all.back();
}

}  // namespace velmoran::test
