// The communication session against the test server: login (parameters, user row, host
// and port, redirects), the re-login of a reconnect, logout (also after a stop), server
// information, the ended session and the pushed messages reaching the subscribers.
#include "communication/session_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/base/base_error.h"
#include "common/model/data.h"
#include "common/model/named_properties.h"
#include "common/model/server_message.h"
#include "communication/served_session.h"
#include "platform/request_cut.h"
#include "platform/stream.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;
using velmoran::test::DataFrame;
using velmoran::test::JsonReply;

namespace {

std::string UserRow(const std::string& name) {
  return DataFrame({"ID", "NAME", "DSDN", "LABEL", "DESCRIPTION", "EMAIL"},
                   {"U1", name, "cn=" + name, "Label " + name, "Desc", name + "@example.org"});
}

// The order of the frames matters: the user row comes first and the groups second, so a test finds
// "Users" in result[1]. The same frames go into the JSON text and into the reply itself. The sid
// becomes the session's ID(), and a test that must tell two servers apart passes its own, such as
// 99.
Reply LoginReply(const std::string& name, int64_t sid = 77) {
  std::vector<std::string> frames = {UserRow(name), DataFrame({"GROUP"}, {"Users"})};
  return JsonReply(TestServer::ResponseJson(TestServer::Result("loginSuccess", "true") + "," +
                                                TestServer::Result("sid", std::to_string(sid)),
                                            frames),
                   frames);
}

// A reply with named results and no data frames. With "" it is a well-formed response that lacks
// every result, which is how the tests provoke the errors about missing mandatory parameters.
Reply Results(const std::string& results) { return JsonReply(TestServer::ResponseJson(results)); }

// Writes each message as "type:text", so one comparison checks both content and order. The session
// pointers are held without a reference and serve only for an identity check while the session
// lives.
class Recorder : public TInterfacedObject, public virtual IOnServerMessage {
public:
  void OnServerMessage(ISession* session, IServerMessage* message) override {
    Log.push_back(std::to_string(message->Type()) + ":" + message->Message());
    Sessions.push_back(session);
  }
  std::vector<std::string> Log;
  std::vector<ISession*> Sessions;
};
// Does not implement IOnServerMessage, so it can be subscribed but has nothing to receive a
// message with.
class Silent : public TInterfacedObject {};

class ClientSessionTest : public ::testing::Test {
protected:
  // The session trusts just the CA of the given server, so a test with two servers works only when
  // they share one. Nothing connects yet; that waits for the login. The default timeout object is
  // the process's, and a test that expects it to change passes its own to leave other tests alone.
  RefPtr<TClientSession> NewSession(const TestServer& server,
                                    TRequestTimeout& requestTimeout = TRequestTimeout::Process()) {
    TTransportOptions o;
    o.caFile = server.CaFile();
    o.connectTimeoutMs = 10000;
    return RefPtr<TClientSession>(New<TClientSession>(o, requestTimeout));
  }
  // The port comes from the running server, so this text must be built from the server and not
  // written down as a constant.
  static std::string System(const TestServer& server) { return "127.0.0.1:" + std::to_string(server.Port()); }
  // The password is handed over as it stands, so the request carries the same text "ENCRYPTED".
  // The application type matters too: the default leaves keep-alive off.
  TDataArray Login(TClientSession& s, const TestServer& server, const std::string& user = "anna",
                   const std::string& app = "vel.moran.cmd") {
    return s.GranteeLogin(System(server), user, "ENCRYPTED", "PC1", "UID1", app);
  }
};

TEST_F(ClientSessionTest, LoginSendsItsParametersInOrderAndKeepsTheUserRow) {
  TestServer server;
  server.SetReply("/login", LoginReply("anna"));
  auto s = NewSession(server);
  // 0 stands for no session until a login succeeds.
  EXPECT_EQ(s->ID(), 0);
  TDataArray result = Login(*s, server);

  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[1]->GetValueByName(0, "GROUP").AsString(), "Users");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/login");
  std::vector<std::string> names;
  for (const auto& p : requests[0].params) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"serverHost", "NAME", "PWD", "COMPUTER_NAME", "COMPUTER_UID", "APP_TYP"}));
  // Parameter values are recorded as JSON text, so a string keeps its quotes: the password arrives
  // as "ENCRYPTED" with the quote marks included.
  EXPECT_EQ(requests[0].params[0].value, "\"" + System(server) + "\"");
  EXPECT_EQ(requests[0].params[2].value, "\"ENCRYPTED\"");

  EXPECT_EQ(s->ID(), 77);
  EXPECT_EQ(s->System(), System(server));
  EXPECT_TRUE(s->IsSecureConnection());
  EXPECT_FALSE(s->GetKeepAlive()) << "only the application client keeps the connection alive";
  RefPtr<ISessionGrantee> g = s->Grantee();
  EXPECT_EQ(g->GetID(), "U1");
  EXPECT_EQ(g->GetName(), "anna");
  EXPECT_EQ(g->GetDistinguishedName(), "cn=anna");
  EXPECT_EQ(g->GetLabel(), "Label anna");
  EXPECT_EQ(g->GetDescription(), "Desc");
  EXPECT_EQ(g->GetEmail(), "anna@example.org");
  EXPECT_EQ(g->GetGranteeComputer(), "PC1");
  EXPECT_EQ(g->GetGranteeComputerUID(), "UID1");
  EXPECT_EQ(g->GetGranteeApplicationType(), "vel.moran.cmd");
  EXPECT_GT(g->GetGranteeLastLoginAt(), 0);

  // A second login on the open connection neither connects nor changes the system text.
  EXPECT_EQ(Login(*s, server).size(), 2u);
  // Still one connection after two logins: the second reuses the open one.
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(s->System(), System(server));
}

TEST_F(ClientSessionTest, TheApplicationClientKeepsTheConnectionAlive) {
  TestServer server;
  server.SetReply("/login", LoginReply("anna"));
  auto s = NewSession(server);
  // The application type alone makes the difference here; all other login arguments are the ones
  // that leave keep-alive off in the test above.
  Login(*s, server, "anna", "vel.moran.ac");
  EXPECT_TRUE(s->GetKeepAlive());
  EXPECT_TRUE(s->Connection().HasKeepAliveTimer());
}

TEST_F(ClientSessionTest, SystemTextsNameHostAndPort) {
  struct Case {
    const char* system;
    const char* host;
    int32_t port;
  };
  // Without a colon the whole text is the host and the port falls back to 8090. With one, the text
  // after it is the port, so "h:9000" gives "h" and 9000.
  for (const Case& k : {Case{"h", "h", 8090}, Case{"h:9000", "h", 9000}, Case{"srv.example.org:1", "srv.example.org", 1}}) {
    std::string host;
    int32_t port = 0;
    TClientSession::SplitSystem(k.system, host, port);
    EXPECT_EQ(host, k.host) << k.system;
    EXPECT_EQ(port, k.port) << k.system;
  }
  // In turn: letters, nothing after the colon, digits followed by a letter, a number above the
  // highest TCP port 65535, and a negative one. A missing port is allowed only when the colon is
  // missing as well.
  for (const char* bad : {"h:abc", "h:", "h:90x", "h:70000", "h:-1"}) {
    std::string host;
    int32_t port = 0;
    EXPECT_THROW(TClientSession::SplitSystem(bad, host, port), EConvertError) << bad;
  }
  TestServer server;
  auto s = NewSession(server);
  // The system text is split before the connection is opened, so a bad port surfaces as a
  // conversion error and the server sees no connection.
  EXPECT_THROW(s->GranteeLogin("127.0.0.1:abc", "anna", "x", "PC1", "UID1", "vel.moran.cmd"), EConvertError);
  EXPECT_EQ(server.Connections(), 0) << "nothing is sent";
}

TEST_F(ClientSessionTest, RefusedAndIncompleteLoginsGiveAnEmptyList) {
  struct Case {
    const char* name;
    Reply reply;
  };
  // A login counts only when the server reports success and also delivers a user row. The second
  // case sends sid 5 and still expects ID() to be 0, so the sid must not be taken over before the
  // user row is known. The third case has the frame's columns but no values.
  const std::vector<Case> cases = {
      {"refused", Results(TestServer::Result("loginSuccess", "false"))},
      {"success without the user row", Results(TestServer::Result("loginSuccess", "true") + "," +
                                               TestServer::Result("sid", "5"))},
      {"success with an empty user block",
       JsonReply(TestServer::ResponseJson(TestServer::Result("loginSuccess", "true"), {DataFrame({"ID", "NAME"}, {})}),
                 {DataFrame({"ID", "NAME"}, {})})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestServer server;
    server.SetReply("/login", k.reply);
    auto s = NewSession(server);
    EXPECT_TRUE(Login(*s, server).empty());
    EXPECT_EQ(s->ID(), 0);
    EXPECT_EQ(s->Grantee()->GetName(), "");
    EXPECT_TRUE(s->Connection().Connected()) << "the connection stays up";
  }
  TestServer server;
  // A reply that says nothing about loginSuccess is not a refusal: it raises instead of giving an
  // empty list, so callers can tell "no" from a broken answer.
  server.SetReply("/login", Results(""));
  auto s = NewSession(server);
  try {
    Login(*s, server);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Mandatory parameter loginSuccess is missing");
  }
}

TEST_F(ClientSessionTest, ARedirectLogsInOnTheNamedServer) {
  // The second server is created first because the first one takes over its CA. The session reads
  // one CA file, and both servers have to pass its check for the redirect to succeed.
  TestServer second;
  TestServer first(ServerOptions{.ca = second.CA()});
  const std::string target = System(second);
  first.SetReply("/login", Results(TestServer::Result("loginRedirect", TestServer::Quote(target))));
  second.SetReply("/login", LoginReply("anna", 99));
  auto s = NewSession(first);
  // The call names the first server, but the rows, the sid 99 and the system text all come from
  // the second. The caller sees one login and no sign of the redirect in the result.
  EXPECT_EQ(Login(*s, first).size(), 2u);
  EXPECT_EQ(s->ID(), 99);
  EXPECT_EQ(s->System(), target);
  ASSERT_EQ(second.Requests().size(), 1u);
  // The repeated login carries the redirect target as serverHost, not the host the caller asked
  // for.
  EXPECT_EQ(second.Requests()[0].params[0].value, "\"" + target + "\"");
  EXPECT_EQ(s->Connection().Port(), second.Port());
}

TEST_F(ClientSessionTest, ARedirectLoopStopsWithAClearError) {
  TestServer server;
  // The server redirects to itself, so no login on it can ever end by success or refusal; only the
  // client's own count stops the loop.
  server.SetReply("/login", Results(TestServer::Result("loginRedirect", TestServer::Quote(System(server)))));
  auto s = NewSession(server);
  try {
    Login(*s, server);
    FAIL();
  } catch (const EClientError& e) {
    EXPECT_NE(e.Description().find("redirected more than"), std::string::npos) << e.Description();
  }
  // The first login plus one for each permitted redirect. The redirect after that raises the error
  // without another request.
  EXPECT_EQ(server.Requests().size(), static_cast<size_t>(TClientSession::kMaxLoginRedirects + 1));
}

TEST_F(ClientSessionTest, ARedirectToAnUntrustedServerFails) {
  TestServer stranger;  // its own test CA, which the client does not trust
  TestServer server;
  server.SetReply("/login", Results(TestServer::Result("loginRedirect", TestServer::Quote(System(stranger)))));
  auto s = NewSession(server);
  // The certificate check applies to a redirect target just as to the first server. It fails
  // before the login is written, so the stranger never receives the user name or password.
  EXPECT_THROW(Login(*s, server), ETLSVerifyError);
  EXPECT_TRUE(stranger.Requests().empty());
}

TEST_F(ClientSessionTest, RootWaitsForResponsesWithoutLimit) {
  TestServer server;
  server.SetReply("/login", LoginReply("ROOT"));
  // An object of its own, since the login of ROOT changes it. With the process's object the lifted
  // limit would carry over to later tests.
  TRequestTimeout timeout;
  auto s = NewSession(server, timeout);
  ASSERT_EQ(timeout.Milliseconds(), TSocketClientConnection::kDefaultRequestTimeout);
  Login(*s, server);
  // 0 means no limit. The change comes with the login of this user; before it the default applied.
  EXPECT_EQ(timeout.Milliseconds(), 0);
}

TEST_F(ClientSessionTest, AReconnectLogsInAgainAndRepeatsOnlyReads) {
  struct Case {
    const char* name;
    bool read;
  };
  // The server has received the request in both cases when the connection drops, and the client
  // cannot know whether it was carried out. Reading twice does no harm, but a restart sent twice
  // could act twice, so the write raises although the reconnect itself succeeds.
  for (const Case& k : {Case{"a read is sent again", true}, Case{"a write raises", false}}) {
    SCOPED_TRACE(k.name);
    TestServer server;
    server.SetReply("/login", LoginReply("anna"));
    server.SetReply("/sessions/read", Results(TestServer::Result("openedSessions", "\"2\"")));
    auto s = NewSession(server);
    Login(*s, server);
    // Set after the login, so that the request cut off is the next one and not the login.
    server.SetCloseAfterRequest(1);
    if (k.read) {
      EXPECT_EQ(s->CheckForOpenedSessions(), "2");
    } else {
      EXPECT_THROW(s->ServerRestart(), ETransportError);
    }
    auto hs = server.Handshakes();
    ASSERT_EQ(hs.size(), 2u);
    EXPECT_EQ(hs[1].reason, "crReconnect");
    auto requests = server.Requests();
    // A read gives four requests: login, the read cut off, the re-login and the read again. A
    // write gives three, as nothing follows the re-login.
    ASSERT_EQ(requests.size(), k.read ? 4u : 3u);
    EXPECT_EQ(requests[2].path, "/login");
    std::vector<std::string> names;
    for (const auto& p : requests[2].params) names.push_back(p.name + "=" + p.value);
    // The re-login differs from a first login in two places: the old sid replaces serverHost at
    // the front, and loginReason=1 is added at the end. The sid is a number and so has no quotes.
    // The other values are those of the first login, which the session must therefore remember.
    EXPECT_EQ(names, (std::vector<std::string>{"sid=77", "NAME=\"anna\"", "PWD=\"ENCRYPTED\"", "COMPUTER_NAME=\"PC1\"",
                                               "COMPUTER_UID=\"UID1\"", "APP_TYP=\"vel.moran.cmd\"", "loginReason=1"}));
    if (k.read) {
      EXPECT_EQ(requests[3].path, "/sessions/read");
    }
    EXPECT_EQ(s->ID(), 77);
  }
}

TEST_F(ClientSessionTest, ARefusedReLoginNamesTheUser) {
  TestServer server;
  server.SetReply("/login", LoginReply("anna"));
  auto s = NewSession(server);
  Login(*s, server);
  // The refusal is set only after the first login has succeeded, so it meets just the re-login of
  // the reconnect.
  server.SetReply("/login", Results(TestServer::Result("loginSuccess", "false")));
  server.SetCloseAfterRequest(1);
  try {
    s->CheckForOpenedSessions();
    FAIL();
  } catch (const EClientError& e) {
    EXPECT_EQ(e.Description(), "User 'anna' does not egsist in the system or is deactivated");
    // The error comes out of CheckForOpenedSessions but names the reconnect step, where the
    // re-login was refused. The read is not sent again in that case.
    EXPECT_EQ(e.Method(), "OnReconnect");
  }
}

TEST_F(ClientSessionTest, LogoutDisconnectsAndForgetsTheUser) {
  TestServer server;
  server.SetReply("/login", LoginReply("anna"));
  auto s = NewSession(server);
  Login(*s, server);
  s->GranteeLogOut();
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/logout");
  // The logout names neither user nor session; it goes out without parameters.
  EXPECT_TRUE(requests[1].params.empty());
  EXPECT_FALSE(s->Connection().Connected());
  // Only part of the user is cleared: name, ID and e-mail go, while the description and the
  // session's ID stay. Code that asks whether somebody is logged in can therefore not rely on ID()
  // being 0.
  RefPtr<ISessionGrantee> g = s->Grantee();
  EXPECT_EQ(g->GetName(), "");
  EXPECT_EQ(g->GetID(), "");
  EXPECT_EQ(g->GetEmail(), "");
  EXPECT_EQ(g->GetDescription(), "Desc") << "kept";
  EXPECT_EQ(s->ID(), 77) << "kept";
  // A later login connects again.
  Login(*s, server);
  EXPECT_EQ(server.Connections(), 2);
}

TEST_F(ClientSessionTest, ALogoutCutOffByADroppedConnectionEndsTheSessionOnBothSides) {
  TestServer server;
  server.SetReply("/login", LoginReply("anna"));
  auto s = NewSession(server);
  Login(*s, server);
  // The next request is the logout, so the connection drops before its answer arrives.
  server.SetCloseAfterRequest(1);
  EXPECT_NO_THROW(s->GranteeLogOut());

  auto hs = server.Handshakes();
  ASSERT_EQ(hs.size(), 2u);
  EXPECT_EQ(hs[1].reason, "crReconnect");
  auto requests = server.Requests();
  std::vector<std::string> paths;
  for (const auto& r : requests) paths.push_back(r.path);
  // The login, the logout cut off, the re-login of the reconnect and the logout again.
  EXPECT_EQ(paths, (std::vector<std::string>{"/login", "/logout", "/login", "/logout"}));
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[2].params.back().name, "loginReason");
  EXPECT_EQ(requests[3].connection, 2) << "sent again on the new connection";
  EXPECT_FALSE(s->Connection().Connected());
  RefPtr<ISessionGrantee> g = s->Grantee();
  EXPECT_EQ(g->GetName(), "");
  EXPECT_EQ(g->GetID(), "");
}

TEST_F(ClientSessionTest, ASecondLogoutSendsNothingUntilTheNextLogin) {
  TestServer server;
  server.SetReply("/login", LoginReply("anna"));
  auto s = NewSession(server);
  Login(*s, server);
  s->GranteeLogOut();
  // A logout of a session logged out already would log in again only to log out.
  s->GranteeLogOut();
  // Login and first logout make two requests; the second logout adds none and opens no connection.
  // After a new login the logout is sent again, which makes four.
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Connections(), 1);
  Login(*s, server);
  s->GranteeLogOut();
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[3].path, "/logout");
}

// The paths of the requests, one a line.
std::string Paths(const std::vector<RequestRecord>& requests) {
  std::string text;
  for (const RequestRecord& request : requests) text += request.path + "\n";
  return text;
}

// What `raise` raised, "" when it raised nothing.
std::string Raised(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A stop is the process's for good: each case runs in a process of its own and says what did
// not hold ("" when all did).
void ExpectAfterAStop(const std::function<std::string()>& stopped) {
  // In this style the child process runs the test binary afresh instead of going on from a fork of
  // the parent, so it does not inherit a process whose other threads are missing.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fault text goes to stderr, which the parent prints when the exit code is not 0. The empty
  // pattern accepts any output. std::_Exit ends the child at once, without static destructors, and
  // 0 is returned only for an empty fault.
  EXPECT_EXIT(
      {
        const std::string fault = stopped();
        std::fputs(fault.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(fault.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// After a stop a request not yet written is not sent, the connection staying as it is, and
// the logout alone goes: on the same connection, or over a reconnect and a re-login when the
// stop cut a wait. A login whose answer is on its way when the stop comes gets it within the
// stop's bound (the session it opens is logged out then); one that takes longer is cut.
TEST_F(ClientSessionTest, AfterAStopOnlyTheLogoutGoesAndALoginsAnswerMayStillCome) {
  // First case: the stop comes while the connection is idle. The refused request must leave no
  // trace on the server, so the paths show the login and the logout only.
  ExpectAfterAStop([&] {
    TestServer server;
    server.SetReply("/login", LoginReply("anna"));
    auto s = NewSession(server);
    Login(*s, server);
    CutRequestsShort();
    if (Raised([&] { s->ServerInfo(); }) != kCutShortText) return std::string("the request was not refused");
    if (!s->Connection().Connected()) return std::string("the connection was closed");
    s->GranteeLogOut();
    const std::string paths = Paths(server.Requests());
    return paths == "/login\n/logout\n" ? std::string() : "sent:\n" + paths;
  });
  ExpectAfterAStop([&] {
    TestServer server;
    server.SetReply("/login", LoginReply("anna"));
    // The answer is held for a minute, far longer than the test should take, so the wait can end
    // in time only by being cut.
    server.HoldRequest("/license/server/info", 1, 60000);
    auto s = NewSession(server);
    Login(*s, server);
    std::string cut;
    std::thread waiting([&] { cut = Raised([&] { s->ServerInfo(); }); });
    // The login and the information request have both arrived, so the stop meets a request already
    // written and waiting for its answer. Without this step it might meet one not yet sent, which
    // is the case above.
    server.WaitForRequests(2, 10000);
    CutRequestsShort();
    CutWaitingRequests();
    // The join comes before `cut` is read and before the session is used again, as the other
    // thread works on both.
    waiting.join();
    if (cut != kCutShortText) return "the wait ended with '" + cut + "'";
    s->GranteeLogOut();
    const std::string paths = Paths(server.Requests());
    if (paths != "/login\n/license/server/info\n/login\n/logout\n") return "sent:\n" + paths;
    return server.Handshakes().back().reason == "crReconnect" ? std::string() : std::string("no reconnect");
  });
  // The two hold times must lie on either side of kStopLogoutBoundMs: with 300 ms the answer
  // arrives within the bound and is read, with 60000 ms it cannot and the login is cut.
  for (const int holdMs : {300, 60000}) {
    ExpectAfterAStop([&] {
      TestServer server;
      server.SetReply("/login", LoginReply("anna"));
      server.HoldRequest("/login", 1, holdMs);
      auto s = NewSession(server);
      TDataArray rows;
      std::string failure;
      // Both `failure` and `rows` are written by this thread and read only after the join.
      std::thread login([&] { failure = Raised([&] { rows = Login(*s, server); }); });
      server.WaitForRequests(1, 10000);
      const auto start = std::chrono::steady_clock::now();
      CutRequestsShort();
      CutWaitingRequests();
      // Past the stop's bound, a wait that it let go on is cut as well.
      if (holdMs > kStopLogoutBoundMs) CutOverdueWaits();
      login.join();
      // Five seconds leave room for the 300 ms answer but are far below the 60 seconds of the long
      // hold, so a login that sat out the hold is noticed.
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5))
        return std::string("the login was waited for");
      if (holdMs > kStopLogoutBoundMs)
        return failure == kCutShortText ? std::string() : "the login ended with '" + failure + "'";
      if (!failure.empty() || rows.empty()) return "the login's answer was not read: " + failure;
      s->GranteeLogOut();
      const std::string paths = Paths(server.Requests());
      return paths == "/login\n/logout\n" ? std::string() : "sent:\n" + paths;
    });
  }
}

TEST_F(ClientSessionTest, ServerInfoReadsTheSystemInformation) {
  TestServer server;
  server.SetReply("/login", LoginReply("anna"));
  RefPtr<TNamedProperties> sent(New<TNamedProperties>());
  sent->Add("version", Variant("1.3.7"), "Version");
  // The properties travel as text inside a JSON string: first turned into their own text, then
  // quoted. ServerInfo has to undo both steps to give the property back.
  server.SetReply("/license/server/info", Results(TestServer::Result("systemInfo", TestServer::Quote(sent->ToString()))));
  auto s = NewSession(server);
  Login(*s, server);
  RefPtr<INamedProperties> info = s->ServerInfo();
  ASSERT_EQ(info->Count(), 1);
  EXPECT_EQ(info->Get("version")->GetValue().AsString(), "1.3.7");

  server.SetReply("/license/server/info", Results(""));
  try {
    s->ServerInfo();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Mandatory parameter systemInfo is missing");
  }
}

TEST_F(ClientSessionTest, ErrorCode159EndsTheSession) {
  TestServer server;
  server.SetReply("/login", LoginReply("anna"));
  server.SetReply("/sessions/read", JsonReply(TestServer::ErrorResponseJson("EServerError", "Read", "159", "Session ended")));
  auto s = NewSession(server);
  RefPtr<Recorder> recorder(New<Recorder>());
  s->GetEventDispatcher()->Subscribe(static_cast<IOnServerMessage*>(recorder.get()));
  // Logged in as the application client so that keep-alive is on beforehand and its end can be
  // seen.
  Login(*s, server, "anna", "vel.moran.ac");
  ASSERT_TRUE(s->GetKeepAlive());
  // The server's error is not passed on under its own class: the caller gets EAbort, and the
  // subscribers get message 100001 with the error's text "Session ended".
  EXPECT_THROW(s->CheckForOpenedSessions(), EAbort);
  EXPECT_EQ(recorder->Log, std::vector<std::string>{"100001:Session ended"});
  ASSERT_EQ(recorder->Sessions.size(), 1u);
  EXPECT_EQ(recorder->Sessions[0], static_cast<ISession*>(s.get()));
  EXPECT_FALSE(s->GetKeepAlive());
}

TEST_F(ClientSessionTest, PushedMessagesReachEverySubscriberOnceInOrder) {
  TestServer server;
  // Messages 7 and 8 come with the login and 9 with the read, so the order must hold across two
  // requests as well as within one.
  Reply login = LoginReply("anna");
  login.pushedAfter = {TestServer::ServerMessage(7, "a"), TestServer::ServerMessage(8, "b")};
  server.SetReply("/login", login);
  Reply read = Results(TestServer::Result("openedSessions", "\"1\""));
  read.pushed = {TestServer::ServerMessage(9, "c")};
  read.splitPushed = true;
  server.SetReply("/sessions/read", read);
  auto s = NewSession(server);
  RefPtr<Recorder> one(New<Recorder>()), two(New<Recorder>());
  // A subscriber without the message interface is accepted and passed over; it must not stop the
  // delivery to the one subscribed after it.
  RefPtr<Silent> silent(New<Silent>());
  RefPtr<ISessionEventDispatcher> d = s->GetEventDispatcher();
  d->Subscribe(static_cast<IOnServerMessage*>(one.get()));
  d->Subscribe(static_cast<IBaseInterface*>(silent.get()));
  d->Subscribe(static_cast<IOnServerMessage*>(two.get()));
  d->Subscribe(static_cast<IOnServerMessage*>(one.get()));  // already there
  Login(*s, server);
  EXPECT_EQ(s->CheckForOpenedSessions(), "1");
  const std::vector<std::string> expected = {"7:a", "8:b", "9:c"};
  EXPECT_EQ(one->Log, expected);
  EXPECT_EQ(two->Log, expected);
  // One Unsubscribe is enough although `one` was subscribed twice, since the repeat added no
  // second entry. The message dispatched next therefore leaves its log at 3 while the other grows
  // to 4.
  d->Unsubscribe(static_cast<IOnServerMessage*>(one.get()));
  d->DoServerMessage(RefPtr<IServerMessage>(New<TServerMessage>(1u, "x")).get());
  EXPECT_EQ(one->Log.size(), 3u);
  EXPECT_EQ(two->Log.size(), 4u);
}

// Ending another server session posts the session-ended message (type 100001, no text) to
// that session, not propagated; ids above 2^31 travel unchanged.
TEST_F(ClientSessionTest, EndingAnotherSessionPostsTheSessionEndedMessageToIt) {
  TestServer server;
  server.SetReply("/login", LoginReply("anna"));
  auto s = NewSession(server);
  Login(*s, server);
  // 5000000001 does not fit into 32 bits, signed or unsigned, so a narrowing anywhere on the way
  // would show in the session parameter.
  s->EndSession(int64_t(5000000001));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/message");
  std::vector<std::string> params;
  for (const auto& p : requests[1].params) params.push_back(p.name + "=" + p.value);
  // The message is itself a JSON object sent as a string, hence the escaped quotes. It carries
  // only its type; user and host are sent as empty strings and not left out.
  EXPECT_EQ(params, (std::vector<std::string>{"session=5000000001", "user=\"\"", "host=\"\"",
                                              R"(message="{\"_type\":100001}")", "propagated=false"}));
}

}  // namespace
