// A communication session logged in to a test server, with the helpers the catalogue and
// transaction tests share: binary table frames, canned replies, a storage stand-in and
// the parameters of a recorded request as "name=value" texts.
#pragma once

#include <string>
#include <vector>

#include "common/query/schema_interfaces.h"
#include "support/storage_stub.h"
#include "common/base/interfaced_object.h"
#include "common/contracts/session_contract.h"
#include "communication/session_socket.h"
#include "testserver/row_frames.h"
#include "testserver/test_server.h"

namespace velmoran::test {

using testserver::DataFrame;
using testserver::EncodeRows;

testserver::Reply JsonReply(std::string json, std::vector<std::string> frames = {});
// A reply with the results text and the data frames, described in its JSON.
testserver::Reply AnswerReply(const std::string& results, std::vector<std::string> frames = {});

class TTestStorage : public TStorageStub {
public:
  explicit TTestStorage(std::string name, TStorageType type = "W") : fName(std::move(name)), fType(std::move(type)) {}
  std::string GetName() override { return fName; }
  TStorageType GetType() override { return fType; }

private:
  std::string fName;
  TStorageType fType;
};

// The parameters of a request as "name=<compact JSON value>", in order.
std::vector<std::string> Params(const testserver::RequestRecord& request);
// Whether the parameters match the expected ones; an expected "name=<object>" matches any
// JSON object or array value, and "name=<any>" any value.
bool ParamsMatch(const std::vector<std::string>& sent, const std::vector<std::string>& expected);

// A new communication session to the TLS test server (its test CA trusted), not connected:
// what a session creator over that server answers.
RefPtr<ISession> NewServedSession(const testserver::TestServer& server);

// A session logged in as "anna" (server session id 77) to a TLS test server whose store
// answers transactions and records.
struct TServedSession {
  static constexpr int64_t kServerSessionID = 77;

  testserver::TestServer server;
  RefPtr<TClientSession> session;

  TServedSession();
  void Login();
  // The requests after the login.
  std::vector<testserver::RequestRecord> Requests() const;
  // The last request after the login; fails the test when there is none.
  testserver::RequestRecord Last() const;
};

}  // namespace velmoran::test
