/*
 * Supplies the canned replies, the parameter texts and the served session that the communication
 * tests are built on. The constructor of TServedSession prepares the server's login answer and row
 * encoder and makes a session that is not yet connected; Login then uses that answer. Afterwards
 * Requests and Last read back what the server recorded, and Params with ParamsMatch turn a record
 * into texts and compare them.
 */
#include "communication/served_session.h"
#include "common/model/data_interface.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmoran::test {

using namespace testserver;

namespace {

testserver::ServerOptions StoreOptions() {
  ServerOptions options;
  options.store = true;
  return options;
}

}  // namespace

Reply JsonReply(std::string json, std::vector<std::string> frames) {
  Reply r;
  r.json = std::move(json);
  r.frames = std::move(frames);
  return r;
}

Reply AnswerReply(const std::string& results, std::vector<std::string> frames) {
  // Must come before the move in the next line: the JSON describes the frames, and after the move
  // there would be none left to describe.
  std::string json = TestServer::ResponseJson(results, frames);
  return JsonReply(std::move(json), std::move(frames));
}

std::vector<std::string> Params(const RequestRecord& request) {
  std::vector<std::string> out;
  for (const auto& p : request.params) out.push_back(p.name + "=" + p.value);
  return out;
}

// Compares position by position, so both the order and the number of parameters must agree.
bool ParamsMatch(const std::vector<std::string>& sent, const std::vector<std::string>& expected) {
  if (sent.size() != expected.size()) return false;
  for (size_t i = 0; i < sent.size(); ++i) {
    const std::string& e = expected[i];
    const size_t eq = e.find('=');
    // For an expected "id=<any>", eq is 2 and only the first three characters, "id=", are
    // compared.
    if (eq != std::string::npos && e.compare(eq, std::string::npos, "=<any>") == 0) {
      if (sent[i].compare(0, eq + 1, e, 0, eq + 1) != 0) return false;
    } else if (eq != std::string::npos && e.compare(eq, std::string::npos, "=<object>") == 0) {
      // For "data=<object>", a sent "data={}" matches and "data=5" does not. The size test rejects
      // a bare "data=" before the character after "=" is read.
      const std::string& s = sent[i];
      if (s.compare(0, eq + 1, e, 0, eq + 1) != 0 || s.size() <= eq + 1 || (s[eq + 1] != '{' && s[eq + 1] != '['))
        return false;
    } else if (sent[i] != e) {
      return false;
    }
  }
  return true;
}

RefPtr<ISession> NewServedSession(const TestServer& server) {
  TTransportOptions o;
  o.caFile = server.CaFile();
  o.connectTimeoutMs = 10000;
  return RefPtr<ISession>(New<TClientSession>(o));
}

TServedSession::TServedSession() : server(StoreOptions()) {
  const std::string user = DataFrame({"ID", "NAME"}, {"U1", "anna"});
  // The answer to the login: success, the fixed server session id and one user row, U1 "anna".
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
  // Only a login at the very front is left out; a later one stays in the list.
  if (!all.empty() && all.front().path == "/login") all.erase(all.begin());
  return all;
}

RequestRecord TServedSession::Last() const {
  const auto all = Requests();
  // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value. The test is marked as failed and goes on with an empty record.
  EXPECT_FALSE(all.empty()) << "no request after the login";
  return all.empty() ? RequestRecord() : all.back();
}

}  // namespace velmoran::test
