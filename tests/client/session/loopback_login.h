// The answers a test server gives to a session's login: the user's row, the groups and
// the server information.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/session/session_fixture.h"
#include "communication/served_session.h"
#include "communication/session_socket.h"
#include "testserver/test_server.h"

namespace velmoran::test {

struct TLoginAnswer {
  std::string user = "bob";
  std::string version = "1.3.12";
  std::string systemName = "Acme";
  std::string group = "";  // the ID of the one group of the user; none when empty
};

inline void AnswerLogin(testserver::TestServer& server, const TLoginAnswer& a) {
  using testserver::TestServer;
  std::vector<std::string> frames = {
      DataFrame(kUserFields, {"U1", a.user, "Label", "", "1", "de-DE"}),
      DataFrame(kGroupFields, a.group.empty() ? std::vector<std::string>{} : std::vector<std::string>{a.group, "G"})};
  server.SetReply("/login", AnswerReply(TestServer::Result("loginSuccess", "true") + "," +
                                            TestServer::Result("sid", "77"),
                                        frames));
  const std::string info = ServerInfoOf(a.version, a.systemName)->ToString();
  server.SetReply("/license/server/info", AnswerReply(TestServer::Result("systemInfo", TestServer::Quote(info))));
}

// A new session over its own TLS connection to the server, logged in (or not: the result of
// the login is in `loggedIn`) as `user` with the password "secret".
inline std::unique_ptr<TSession> LoopbackSession(const testserver::TestServer& server, bool& loggedIn,
                                                 const std::string& user = "anna") {
  TTransportOptions o;
  o.caFile = server.CaFile();
  o.connectTimeoutMs = 10000;
  RefPtr<TClientSession> op(New<TClientSession>(o));
  auto session = std::make_unique<TSession>(RefPtr<ISession>(op.get()), nullptr);
  loggedIn =
      session->Login("127.0.0.1:" + std::to_string(server.Port()), user, "secret", kCommandApplicationType, false);
  return session;
}

}  // namespace velmoran::test
