// The answers a test server gives to a session's login: the user's row, the groups and
// the server information.
#pragma once

#include <string>
#include <vector>

#include "client/session/session_fixture.h"
#include "communication/served_session.h"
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

}  // namespace velmoran::test
