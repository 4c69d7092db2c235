/*
 * Drives a client connection against test servers on the loopback interface, through connecting,
 * the exchange of connection ids, reconnecting, requests and disconnecting. Each test sets up a
 * server with the behaviour it needs, lets the connection act, and then compares the client's
 * state with the handshakes and requests the server recorded. Several tests also cover the
 * fall-back from TLS to plain TCP, and what is logged or refused then. The process log is shared,
 * so tests that look for new entries count the matching lines before and after.
 */
#include "communication/socket_client_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "common/base/base_error.h"
#include "common/model/parameters.h"
#include "common/services/log.h"
#include "communication/request_mappings.h"
#include "communication/request_table.h"
#include "communication/server_not_accessible.h"
#include "platform/tcp_listener.h"
#include "support/process_log_lines.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

// Returns a connection that is set up but not yet connected, so a test can attach its callbacks or
// read the client id first. Plain TCP is off unless the test asks for it.
std::unique_ptr<TSocketClientConnection> NewConnection(const TestServer& server, bool allowPlain = false) {
  TTransportOptions o;
  o.caFile = server.CaFile();
  o.allowPlain = allowPlain;
  o.connectTimeoutMs = 10000;
  auto c = std::make_unique<TSocketClientConnection>(o);
  c->SetHost("127.0.0.1");
  c->SetPort(server.Port());
  c->SetApplicationType("vel.moran.cmd");
  return c;
}

bool Has(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(SocketClientConnectionTest, FirstConnectSendsTheMachineFactsAndTakesTheIds) {
  TestServer server;
  auto c = NewConnection(server);
  int connects = 0;
  c->SetOnConnect([&](TObject* sender) {
    ++connects;
    EXPECT_EQ(sender, c.get());
  });
  // The client id exists before any connection is made; the server here hands the same one back,
  // so it must be unchanged after Connect.
  const int64_t clientId = c->ClientConnectionID();
  EXPECT_GE(clientId, 0);
  c->Connect();
  EXPECT_TRUE(c->Connected());
  EXPECT_TRUE(c->UsingSSL());
  EXPECT_EQ(connects, 1);
  EXPECT_EQ(c->ServerConnectionID(), 1001);
  EXPECT_EQ(c->ClientConnectionID(), clientId);
  EXPECT_DOUBLE_EQ(c->LastConnected(), 46000.5);

  auto hs = server.Handshakes();
  ASSERT_EQ(hs.size(), 1u);
  EXPECT_EQ(hs[0].magic, "VELmORAn");
  EXPECT_EQ(hs[0].clientConnectionID, clientId);
  // A first handshake has no earlier connection to speak of, so the keys that describe one must be
  // missing altogether, not sent empty.
  EXPECT_FALSE(Has(hs[0].keys, "serverConnectionID"));
  EXPECT_FALSE(Has(hs[0].keys, "reason"));
  EXPECT_FALSE(Has(hs[0].keys, "lastConnected"));
  EXPECT_EQ(hs[0].keys[0], "clientConnectionID");
  EXPECT_TRUE(Has(hs[0].keys, "app"));
  EXPECT_TRUE(Has(hs[0].keys, "os"));
  EXPECT_NE(hs[0].json.find(R"("app":"vel.moran.cmd")"), std::string::npos);
}

TEST(SocketClientConnectionTest, AReconnectHandshakeNamesThePreviousServerId) {
  TestServer server;
  auto c = NewConnection(server);
  c->Connect();
  // Connects the socket and runs the exchange by hand, so that the handshake with crReconnect is
  // tested apart from Reconnect itself. The client sends the id it still holds, 1001, and then
  // takes the new one, 1002, from the reply.
  c->TCPSocket().Connect("127.0.0.1", server.Port());
  c->ExchangeConnectionInfo(crReconnect);
  auto hs = server.Handshakes();
  ASSERT_EQ(hs.size(), 2u);
  EXPECT_EQ(hs[1].reason, "crReconnect");
  EXPECT_EQ(hs[1].serverConnectionID, 1001);
  EXPECT_TRUE(hs[1].hasLastConnected);
  EXPECT_EQ(c->ServerConnectionID(), 1002);
}

TEST(SocketClientConnectionTest, TheServerMayHandBackAnotherClientId) {
  ServerOptions so;
  so.replyClientConnectionID = 424242;
  TestServer server(so);
  auto c = NewConnection(server);
  c->Connect();
  // The id in the reply replaces the client's own.
  EXPECT_EQ(c->ClientConnectionID(), 424242);
}

// TCP keeps no message boundaries, so one read may return just a part of the reply. The client has
// to go on reading until it has all of it.
TEST(SocketClientConnectionTest, ASplitReplyIsReadWhole) {
  ServerOptions so;
  so.splitHandshakeReply = true;
  TestServer server(so);
  auto c = NewConnection(server);
  c->Connect();
  EXPECT_EQ(c->ServerConnectionID(), 1001);
}

TEST(SocketClientConnectionTest, ARefusedHandshakeRaisesTheServersReasonAndCloses) {
  ServerOptions so;
  so.refuseHandshake = true;
  so.refusedReason = "Too many connections";
  TestServer server(so);
  auto c = NewConnection(server);
  try {
    c->Connect();
    FAIL() << "connected";
  } catch (const EClientError& e) {
    EXPECT_EQ(e.Description(), "Too many connections");
    EXPECT_EQ(e.Method(), "ExchangeConnectionInfo");
    EXPECT_EQ(e.Class_(), "TSocketClientConnection");
    EXPECT_EQ(e.ErrorCode(), "-1");
  }
  // A refusal leaves nothing half open: the socket is closed and no server id is kept.
  EXPECT_FALSE(c->Connected());
  EXPECT_EQ(c->ServerConnectionID(), 0);
}

TEST(SocketClientConnectionTest, APlainServerIsUsedOnlyWhenTheSettingsAllowIt) {
  ServerOptions so;
  so.tls = false;
  TestServer server(so);
  auto strict = NewConnection(server, false);
  // Without allowPlain a failed TLS handshake ends the attempt; there is no second try over plain
  // TCP.
  EXPECT_THROW(strict->Connect(), ETLSError);
  EXPECT_FALSE(strict->Connected());
  auto lenient = NewConnection(server, true);
  lenient->Connect();
  EXPECT_FALSE(lenient->UsingSSL());
  EXPECT_GT(lenient->ServerConnectionID(), 0);
}

// A request that carries a password goes out only over TLS: over a plain connection, and
// after a reconnect that fell back to plain, it is refused before a byte is written;
// requests without the flag still go.
TEST(SocketClientConnectionTest, ARequestWithAPasswordIsWrittenOnlyOverTls) {
  // PostRequest needs these mappings to find the path for a request id, so they are set up before
  // the first request.
  TRequestMappings::InitMappings(RequestTable());
  // The fault spoils one TLS attempt, so the first connect falls back to plain TCP and the later
  // Reconnect gets TLS.
  TestServer server(ServerOptions::BehindTlsFault(TlsFault::alert));
  auto c = NewConnection(server, true);
  c->Connect();
  ASSERT_FALSE(c->UsingSSL());
  auto passwordRequest = [&] {
    RefPtr<TParameters> params(New<TParameters>());
    params->Add("PWD", Variant("secret"));
    c->PostRequest(TRequestID::GranteeResetPassword, params.get(), nullptr, {.requireTLS = true});
  };
  try {
    passwordRequest();
    ADD_FAILURE() << "a password went out over a plain connection";
  } catch (const EClientError& e) {
    EXPECT_NE(e.Message().find("/grantee/password/reset"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("only over a TLS connection"), std::string::npos) << e.Message();
  }
  // The server has recorded nothing, so the refusal came before sending. The same connection still
  // carries the next request, which shows that a refusal does not close it.
  EXPECT_TRUE(server.Requests().empty());
  c->PostRequest(TRequestID::ServerInfo);
  EXPECT_EQ(server.Requests().size(), 1u);

  c->Reconnect();
  ASSERT_TRUE(c->UsingSSL());
  passwordRequest();
  // Two requests in all, the server information and this password reset: the refused one was
  // dropped, not kept and sent later.
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1].path, "/grantee/password/reset");
}

// The fall-back warnings in the process log that name this server, each saying what the
// plain connection means for the password. The log file is shared by every test process and
// kept between runs: callers compare counts, and the port tells this server's records apart.
int FallbackWarnings(const TestServer& server) {
  // Writes out the entries the log still holds, since the count is taken from the file.
  Log().Save();
  auto* log = dynamic_cast<TLog*>(&Log());
  // With another kind of log every call gives -1. The callers expect a rise, here from -1 to 0, so
  // the test fails instead of passing without having counted.
  if (!log) return -1;
  std::ifstream in(log->FileName());
  const std::string needle = "WARNING: The TLS connection to 127.0.0.1:" + std::to_string(server.Port()) + " failed";
  int count = 0;
  const std::string consequence =
      "); the settings allow plain TCP, so everything on this connection (records, documents, the applications' "
      "results) crosses it unencrypted, and the login's password enciphered only with a key every copy of this "
      "program holds";
  // Both texts must stand on the same line, so a warning that leaves out the consequence is not
  // counted.
  for (std::string line; std::getline(in, line);)
    if (line.find(needle) != std::string::npos && line.find(consequence) != std::string::npos) ++count;
  return count;
}

// Each kind of fault goes through the same four connections: plain, TLS, plain, TLS. The warning
// count rises by one at each plain connection and stays as it is at each TLS one.
TEST(SocketClientConnectionTest, AForcedTlsFailureLastsOneConnectionAndIsLoggedAsAWarning) {
  for (TlsFault fault : {TlsFault::alert, TlsFault::garbage, TlsFault::close}) {
    SCOPED_TRACE(static_cast<int>(fault));
    TestServer server(ServerOptions::BehindTlsFault(fault));
    const int before = FallbackWarnings(server);
    auto c = NewConnection(server, true);
    c->Connect();
    EXPECT_FALSE(c->UsingSSL());
    EXPECT_GT(c->ServerConnectionID(), 0);
    EXPECT_EQ(FallbackWarnings(server), before + 1);
    // The reconnect tries TLS again, and gets it.
    c->Reconnect();
    EXPECT_TRUE(c->UsingSSL());
    // rfind with position 0 looks only at the start of the text, so this tests for the prefix
    // "TLS".
    EXPECT_EQ(c->TCPSocket().ProtocolName().rfind("TLS", 0), 0u) << c->TCPSocket().ProtocolName();
    // Forced once more: plain once more, and said once more.
    server.SetTlsFault(fault, 1);
    c->Reconnect();
    EXPECT_FALSE(c->UsingSSL());
    EXPECT_EQ(FallbackWarnings(server), before + 2);
    // A new connect (as after a login redirect) starts with TLS as well.
    c->Disconnect();
    c->Connect();
    EXPECT_TRUE(c->UsingSSL());
    EXPECT_EQ(FallbackWarnings(server), before + 2);
    std::vector<bool> tls;
    for (const auto& h : server.Handshakes()) tls.push_back(h.tls);
    // Four entries for four connections: the TLS attempts that failed never got as far as a
    // handshake record of their own.
    EXPECT_EQ(tls, (std::vector<bool>{false, true, false, true}));
  }
}

TEST(SocketClientConnectionTest, AnUnreachableServerIsNotAccessable) {
  TSocketClientConnection c;
  // The top-level domain "invalid" is reserved and never resolves, so the failure comes from the
  // name lookup and not from a connection attempt.
  c.SetHost("no-such-host.invalid");
  c.SetPort(8090);
  try {
    c.Connect();
    FAIL() << "connected";
  } catch (const EServerNotAccessible& e) {
    EXPECT_EQ(e.Message(), "Server 'no-such-host.invalid' is not accessable!");
    // The two flags tell the failures apart: here the host has no address, while in the refused
    // connection below the address is known and nobody answers, so both flags are the other way
    // round.
    EXPECT_FALSE(e.NoServerAnswers()) << "the name did not resolve: no address was tried";
    EXPECT_TRUE(e.HostNotResolved());
    EXPECT_EQ(e.Host(), "no-such-host.invalid");
  }
}

using velmoran::testing::ProcessLogLinesWith;

TEST(SocketClientConnectionTest, ARefusedConnectionIsLoggedWithThePortAndTheReason) {
  // Nothing listens on port 1 of the loopback interface.
  const std::string needle = "DESCRIPTION: Cannot connect to 127.0.0.1:1: ";
  // The log may hold the same line from earlier runs, so just the increase by one counts.
  const int before = ProcessLogLinesWith(needle);
  TSocketClientConnection c;
  c.SetHost("127.0.0.1");
  c.SetPort(1);
  try {
    c.Connect();
    FAIL() << "connected";
  } catch (const EServerNotAccessible& e) {
    EXPECT_EQ(e.Message(), "Server '127.0.0.1' is not accessable!");
    EXPECT_TRUE(e.NoServerAnswers());
    EXPECT_FALSE(e.HostNotResolved());
  }
  EXPECT_EQ(ProcessLogLinesWith(needle), before + 1);
  EXPECT_GT(ProcessLogLinesWith("refused"), 0) << "the system's reason";
}

// A wait for the server that times out names the server and what to check, whichever wait
// it was: the TLS handshake with a server that takes the connection and never answers (the
// connect's time, shortened here), and a request's answer (the request time-out's holder,
// shortened here). The connection is closed after it.
TEST(SocketClientConnectionTest, ATimeOutNamesTheServerAndWhatToCheck) {
  const std::string check =
      ": check that the host and port name this system's server (another program may take the connection and never "
      "answer), and that the server runs there and is not overloaded.";
  {
    // Listens, so the connection is taken, and never answers.
    TTcpListener silent;
    // Port 0 lets the system choose a free port. The system completes the TCP connection for a
    // listening socket even if the program never accepts it, so the connect succeeds and the wait
    // happens in the TLS handshake.
    silent.Listen(0);
    TTransportOptions o;
    o.connectTimeoutMs = 300;
    TSocketClientConnection c(o);
    c.SetHost("127.0.0.1");
    c.SetPort(silent.Port());
    try {
      c.Connect();
      FAIL() << "connected";
    } catch (const EServerNoAnswer& e) {
      EXPECT_EQ(e.Message(), "No answer from the server at 127.0.0.1:" + std::to_string(silent.Port()) +
                                 " to the TLS handshake within 300 ms" + check);
    }
    EXPECT_FALSE(c.Connected());
    silent.Close();
  }
  {
    TRequestMappings::InitMappings(RequestTable());
    TestServer server;
    // Declared before the connection that is given it, and so destroyed after it.
    TRequestTimeout timeout;
    timeout.SetMilliseconds(200);
    TTransportOptions o;
    o.caFile = server.CaFile();
    TSocketClientConnection c(o, timeout);
    c.SetHost("127.0.0.1");
    c.SetPort(server.Port());
    c.Connect();
    // The answer is held back far longer than the 200 ms the client waits, so the time-out is sure
    // to come first.
    server.HoldRequest("/keepalive", 1, 10000);
    try {
      c.PostRequest(TRequestID::KeepAlive);
      FAIL() << "answered";
    } catch (const EReadTimeout& e) {
      // Still the transport's read time-out, for callers that catch that.
      ASSERT_NE(dynamic_cast<const EServerNoAnswer*>(&e), nullptr) << e.what();
      EXPECT_EQ(e.Message(), "No answer from the server at 127.0.0.1:" + std::to_string(server.Port()) +
                                 " to the request /keepalive within 200 ms" + check);
    }
    // If the connection stayed open, the answer to this request could still arrive and be taken
    // for the answer to the following one.
    EXPECT_FALSE(c.Connected()) << "a late answer is never read as the next one's";
    server.Stop();
  }
}

TEST(SocketClientConnectionTest, DisconnectTellsTheSubscriberAndForgetsTheServerId) {
  TestServer server;
  auto c = NewConnection(server);
  int disconnects = 0;
  c->SetOnDisconnect([&](TObject*) { ++disconnects; });
  c->Connect();
  c->Disconnect();
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(c->ServerConnectionID(), 0);
  EXPECT_FALSE(c->Connected());
  // Disconnecting again is allowed and does nothing: the subscriber is told once for each
  // connection that ends.
  c->Disconnect();
  EXPECT_EQ(disconnects, 1);
}

TEST(SocketClientConnectionTest, ClientIdsGrowByOne) {
  const int64_t a = TSocketClientConnection::NewClientConnectionID();
  const int64_t b = TSocketClientConnection::NewClientConnectionID();
  EXPECT_GE(a, 0);
  // These are the steps of a 32-bit counter given without its sign. Normally 5 is followed by 6.
  // After 2147483647 the counter wraps to -2147483648, given as 2147483648, and from there the ids
  // fall by one at each step.
  EXPECT_TRUE(b == a + 1 || b == a - 1 || (a == 2147483647 && b == 2147483648LL)) << a << " " << b;
}

}  // namespace
