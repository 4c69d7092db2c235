/*
 * Drives TTcpTransport against a TestServer, and against bare sockets and loopback peers that
 * refuse, never answer or stay silent. The usual path is that Trusting builds options with the
 * server's CA, Connect opens the connection, Handshake sends the magic with the client's JSON, and
 * frames with a four-byte length follow. The handshake reply has no length in front, so it must be
 * read up to its closing brace before ReadFrame can take over. What the server recorded is then
 * compared with what the client sent, which also shows from the far end whether TLS was tried and
 * whether plain TCP took its place.
 */
#include "platform/tcp_transport.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "support/loopback_peers.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;
using velmoran::testing::LoopbackPeer;
using velmoran::testing::OpenDescriptors;
using velmoran::testing::UnansweredPeer;

namespace {

// Reads the handshake reply: one JSON object, however many reads it takes.
std::string ReadReply(TTcpTransport& t) {
  std::string text;
  int depth = 0;
  bool started = false;
  // The depth is 0 before the first byte as well as after the last brace, so `started` tells the
  // two apart. The limit of 100 reads ends the loop if the braces never balance.
  for (int reads = 0; reads < 100 && !(started && depth == 0); ++reads) {
    std::string part = t.ReadAvailable();
    // The depth carries over from one read to the next. For {"a":{}} it goes 1, 2, 1, 0, and only
    // the last value ends the reading, even if the text came in pieces.
    for (char c : part) {
      if (c == '{') ++depth, started = true;
      if (c == '}') --depth;
    }
    text += part;
  }
  return text;
}

std::string Handshake(TTcpTransport& t, const std::string& info = "{\"clientConnectionID\":7}") {
  t.WriteAll("VELmORAn" + info);
  return ReadReply(t);
}

std::string ReadFrame(TTcpTransport& t) {
  unsigned char len[4];
  t.ReadExact(len, 4);
  // The length is big-endian, so the bytes 00 00 01 2C give 300. Each byte is widened before its
  // shift, because a top byte of 0x80 or more would not fit a 32-bit int once shifted by 24.
  size_t n = (size_t(len[0]) << 24) | (size_t(len[1]) << 16) | (size_t(len[2]) << 8) | size_t(len[3]);
  return t.ReadExact(n);
}

// The cid is the same 7 that Handshake sends as clientConnectionID by default, and the tests look
// for it in responses and in the server's record.
const std::string kKeepAlive = TestServer::Frame("{\"cid\":7,\"request\":\"/keepalive\"}");

TTransportOptions Trusting(const TestServer& server, bool allowPlain = false) {
  TTransportOptions o;
  o.caFile = server.CaFile();
  o.allowPlain = allowPlain;
  o.connectTimeoutMs = 10000;
  return o;
}

TEST(TcpTransportTest, TlsConnectsToATrustedServerByAddressAndByName) {
  TestServer server;
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    TTcpTransport t(Trusting(server));
    t.Connect(host, server.Port());
    t.SetReadTimeout(10000);
    // These calls act on an open socket, so they come after Connect. Without a connection they
    // raise, as the last test of this file checks.
    t.SetNoDelay(true);
    t.SetKeepAlive(true, 5000, 1000);
    EXPECT_TRUE(t.UsingTLS());
    EXPECT_EQ(t.ProtocolName().rfind("TLSv1.", 0), 0u) << t.ProtocolName();
    EXPECT_FALSE(t.LocalAddress().empty());
    EXPECT_TRUE(t.Connected());

    std::string reply = Handshake(t);
    EXPECT_NE(reply.find("\"clientConnectionID\":7"), std::string::npos) << reply;
    t.WriteAll(kKeepAlive);
    std::string response = ReadFrame(t);
    // The 13 characters end right after the name sid, so the check covers the echoed cid but not
    // the value the server chose for sid.
    EXPECT_EQ(response.substr(0, 13), "{\"cid\":7,\"sid");
    t.Disconnect();
    EXPECT_FALSE(t.Connected());
  }
  // Both passes of the loop used the same server, so it holds one keep-alive for each host name.
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/keepalive");
  EXPECT_EQ(requests[0].cid, 7);
}

TEST(TcpTransportTest, UntrustedOrWrongCertificatesAreRefusedWithoutFallBack) {
  struct Case {
    const char* name;
    std::vector<std::string> certNames;
    bool trustTestCA;
    bool allowPlain;
  };
  // Each certificate fault is tried with plain TCP refused and allowed. The outcome must be the
  // same, since a failed verification is no ground for falling back.
  const Case cases[] = {
      {"host not named", {"wrong.example"}, true, false},
      {"host not named, plain allowed", {"wrong.example"}, true, true},
      {"unknown CA", {"localhost", "127.0.0.1"}, false, false},
      {"unknown CA, plain allowed", {"localhost", "127.0.0.1"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerOptions so;
    so.certNames = c.certNames;
    TestServer server(so);
    TTransportOptions o = Trusting(server, c.allowPlain);
    if (!c.trustTestCA) o.caFile.clear();  // the system store does not know the test CA
    TTcpTransport t(o);
    EXPECT_THROW(t.Connect("127.0.0.1", server.Port()), ETLSVerifyError);
    EXPECT_FALSE(t.Connected());
    EXPECT_TRUE(t.UsingTLS());
    // No handshake was recorded, so the client sent neither its magic nor its JSON to a server it
    // could not verify.
    EXPECT_TRUE(server.Handshakes().empty());
  }
}

TEST(TcpTransportTest, AMissingCaFileIsASettingsErrorNotAFallBack) {
  ServerOptions so;
  // The server speaks plain TCP and plain is allowed, so a fallback would succeed here. Only an
  // error raised for the CA file itself can keep the connect from going through.
  so.tls = false;
  TestServer server(so);
  TTransportOptions o;
  o.caFile = "/nonexistent/ca.pem";
  o.allowPlain = true;
  TTcpTransport t(o);
  try {
    t.Connect("127.0.0.1", server.Port());
    FAIL() << "connected";
  } catch (const ETLSError&) {
    FAIL() << "a settings error must not look like a TLS failure";
  } catch (const ETransportError& e) {
    EXPECT_NE(e.Message().find("/nonexistent/ca.pem"), std::string::npos);
  }
  EXPECT_TRUE(t.UsingTLS());
}

TEST(TcpTransportTest, APlainServerIsRefusedUnlessPlainIsAllowed) {
  ServerOptions so;
  so.tls = false;
  TestServer server(so);
  {
    TTcpTransport t(Trusting(server, false));
    // The verification error has its own handler ahead of the one for ETLSError, so that it is
    // reported as the wrong class and not taken for the expected failure.
    try {
      t.Connect("127.0.0.1", server.Port());
      FAIL() << "connected";
    } catch (const ETLSVerifyError&) {
      FAIL() << "wrong class";
    } catch (const ETLSError& e) {
      EXPECT_NE(e.Message().find("plain TCP is not allowed"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(t.Connected());
  }
  TTcpTransport t(Trusting(server, true));
  t.Connect("127.0.0.1", server.Port());
  t.SetReadTimeout(10000);
  EXPECT_FALSE(t.UsingTLS());
  EXPECT_EQ(t.ProtocolName(), "plain");
  Handshake(t);
  t.WriteAll(kKeepAlive);
  EXPECT_EQ(ReadFrame(t).substr(0, 8), "{\"cid\":7");
  // The reason why TLS failed stays readable after the plain connection is up, so a caller can
  // tell a fallback from a clean start.
  EXPECT_FALSE(t.TLSFailure().empty());
  // The next connect tries TLS again before it falls back again.
  int before = server.Connections();
  t.Connect("127.0.0.1", server.Port());
  Handshake(t);
  // One Connect costs two connections here, the TLS attempt and the plain one after it.
  EXPECT_EQ(server.Connections(), before + 2);
  EXPECT_FALSE(t.UsingTLS());
  // The refused TLS attempts reached the server as a wrong magic, nothing else.
  auto hs = server.Handshakes();
  // The strict transport made one attempt, and each of the two later connects made two, so 1 + 2 +
  // 2 = 5. Entries 0, 1 and 3 are TLS hellos read as a magic, 2 and 4 the plain handshakes.
  ASSERT_EQ(hs.size(), 5u);
  EXPECT_NE(hs[0].magic, "VELmORAn");
  EXPECT_NE(hs[1].magic, "VELmORAn");
  EXPECT_EQ(hs[2].magic, "VELmORAn");
  EXPECT_NE(hs[3].magic, "VELmORAn");
  EXPECT_EQ(hs[4].magic, "VELmORAn");
}

// A peer on the path that answers the TLS hello with an alert, garbage or a close forces
// a plain connection only when plain is allowed, and only for that one connection.
TEST(TcpTransportTest, AForcedTlsFailureDecidesOnlyItsOwnConnection) {
  for (TlsFault fault : {TlsFault::alert, TlsFault::garbage, TlsFault::close}) {
    SCOPED_TRACE(static_cast<int>(fault));
    TestServer server(ServerOptions::BehindTlsFault(fault));
    {
      TTcpTransport strict(Trusting(server, false));
      try {
        strict.Connect("127.0.0.1", server.Port());
        FAIL() << "connected";
      } catch (const ETLSVerifyError& e) {
        FAIL() << "a failed TLS layer is no verification error: " << e.Message();
      } catch (const ETLSError& e) {
        EXPECT_NE(e.Message().find("plain TCP is not allowed"), std::string::npos) << e.Message();
      }
      EXPECT_FALSE(strict.Connected());
    }
    // The strict attempt has already met the fault, so it is set anew with a count of 1. The test
    // relies on it hitting just the next TLS hello, which lets the plain retry and the TLS of the
    // second connect through.
    server.SetTlsFault(fault, 1);
    TTcpTransport t(Trusting(server, true));
    t.Connect("127.0.0.1", server.Port());
    t.SetReadTimeout(10000);
    EXPECT_FALSE(t.UsingTLS());
    EXPECT_EQ(t.ProtocolName(), "plain");
    EXPECT_FALSE(t.TLSFailure().empty());
    EXPECT_NE(Handshake(t).find("\"serverConnectionID\""), std::string::npos);
    t.Connect("127.0.0.1", server.Port());
    EXPECT_TRUE(t.UsingTLS());
    EXPECT_EQ(t.ProtocolName().rfind("TLS", 0), 0u) << t.ProtocolName();
    // A connect that succeeds with TLS clears the reason left by the one before, so the text
    // always belongs to the current connection.
    EXPECT_EQ(t.TLSFailure(), "");
    EXPECT_NE(Handshake(t).find("\"serverConnectionID\""), std::string::npos);
    auto hs = server.Handshakes();
    // Only the plain handshake and the later TLS one are recorded. The hellos that met the fault
    // leave no entry, unlike those sent to the plain server in the test above.
    ASSERT_EQ(hs.size(), 2u);
    EXPECT_FALSE(hs[0].tls);
    EXPECT_TRUE(hs[1].tls);
  }
}

TEST(TcpTransportTest, ReadsTimeOutWhenTheServerIsSlowOrStallsMidFrame) {
  TestServer server;
  Reply slow;
  slow.delayMs = 30000;  // ends early when the server stops
  server.SetReply("/slow", slow);
  Reply cut;
  // The length field promises 100 bytes but only 10 follow before the stall, so ReadFrame gets its
  // length and then waits for 90 bytes that never come.
  cut.raw = TestServer::LengthField(100) + std::string(10, 'x');
  cut.stall = true;
  server.SetReply("/cut", cut);
  for (const char* path : {"/slow", "/cut"}) {
    SCOPED_TRACE(path);
    TTcpTransport t(Trusting(server));
    t.Connect("127.0.0.1", server.Port());
    // The limit is set before the handshake, so the handshake reply has to arrive within 300 ms
    // too.
    t.SetReadTimeout(300);
    Handshake(t);
    t.WriteAll(TestServer::Frame(std::string("{\"request\":\"") + path + "\"}"));
    EXPECT_THROW(ReadFrame(t), EReadTimeout);
  }
  server.Stop();
}

TEST(TcpTransportTest, PeekShowsTheNextByteWithoutTakingIt) {
  TestServer server;
  TTcpTransport t(Trusting(server));
  t.Connect("127.0.0.1", server.Port());
  t.SetReadTimeout(10000);
  Handshake(t);
  uint8_t byte = 0xFF;
  // A wait of 0 with nothing there returns false and does not raise. It also shows that Handshake
  // consumed the whole reply, since a leftover byte would be seen here.
  EXPECT_FALSE(t.PeekByte(byte, 0));  // nothing sent, nothing waiting
  t.WriteAll(kKeepAlive);
  ASSERT_TRUE(t.PeekByte(byte, 10000));
  // The frame is shorter than 16 MiB, so the top byte of its length is 0. Starting from 0xFF
  // proves that the peek wrote the value.
  EXPECT_EQ(byte, 0x00);  // the first byte of the length
  // The peeked byte stays in the transport's buffer, and ReadFrame below still finds the full
  // length field.
  EXPECT_GE(t.Buffered(), 1u);
  std::string body = ReadFrame(t);
  EXPECT_EQ(body.front(), '{');
  EXPECT_EQ(t.Buffered(), 0u);
  EXPECT_FALSE(t.PeekByte(byte, 0));
}

TEST(TcpTransportTest, BytesThatArrivedBeforeAPeerCloseCanStillBeRead) {
  TestServer server;
  Reply last;
  last.close = true;
  server.SetReply("/bye", last);
  TTcpTransport t(Trusting(server));
  t.Connect("127.0.0.1", server.Port());
  t.SetReadTimeout(10000);
  Handshake(t);
  t.WriteAll(TestServer::Frame("{\"request\":\"/bye\"}"));
  EXPECT_EQ(ReadFrame(t).front(), '{');
  uint8_t byte;
  // With the last frame taken, the peek meets the end of the stream. That raises, whereas a mere
  // lack of data returns false.
  EXPECT_THROW(t.PeekByte(byte, 10000), EConnClosedGracefully);
  EXPECT_FALSE(t.Connected());
  EXPECT_THROW(t.WriteAll(kKeepAlive), ESocketError);
}

TEST(TcpTransportTest, APeerCloseWhileWaitingRaisesClosedGracefully) {
  TestServer server;
  TTcpTransport t(Trusting(server));
  t.Connect("127.0.0.1", server.Port());
  t.SetReadTimeout(10000);
  Handshake(t);
  // The close is arranged after the handshake but before the request goes out, otherwise the
  // server could already have answered it.
  server.SetCloseAfterRequest(1);
  t.WriteAll(kKeepAlive);
  EXPECT_THROW(ReadFrame(t), EConnClosedGracefully);
  EXPECT_FALSE(t.Connected());
}

TEST(TcpTransportTest, LargeFramesArriveWhole) {
  TestServer server;
  std::string big(300000, '\0');
  // The pattern runs through all 256 byte values, since 7 is odd, so lost or swapped bytes show
  // up. At 300000 bytes the data needs at least 19 TLS records of 16384 bytes, so one read cannot
  // bring it all.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  Reply r;
  r.json = TestServer::ResponseJson("", {big});
  r.frames = {big};
  server.SetReply("/big", r);
  TTcpTransport t(Trusting(server));
  t.Connect("127.0.0.1", server.Port());
  t.SetReadTimeout(10000);
  Handshake(t);
  // The size in the JSON must equal the length of `big`, because the data travels in a frame of
  // its own right behind the JSON frame.
  std::string request = TestServer::Frame("{\"request\":\"/big\",\"data\":[{\"size\":300000}]}") +
                        TestServer::Frame(big);
  t.WriteAll(request);
  // The reply comes in the same order as the request, first the JSON frame and then the data.
  EXPECT_EQ(ReadFrame(t), r.json);
  EXPECT_EQ(ReadFrame(t), big);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].data.size(), 1u);
  EXPECT_EQ(requests[0].data[0].bytes, big);
}

TEST(TcpTransportTest, ConnectFailuresAreSocketErrors) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The port was bound as 0, so the kernel picked one and getsockname reads it back. The socket
  // stays open through the loop to keep the port from being given to anyone else.
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  uint16_t closedPort = ntohs(addr.sin_port);  // bound but not listening: refused
  struct Case {
    std::string host;
    uint16_t port;
  };
  // The .invalid domain is reserved and never resolves, so the second case fails at the name
  // lookup, before there is a socket to connect.
  for (const Case& c : {Case{"127.0.0.1", closedPort}, Case{"no-such-host.invalid", 80}}) {
    SCOPED_TRACE(c.host);
    TTcpTransport t;
    EXPECT_THROW(t.Connect(c.host, c.port), ESocketError);
    EXPECT_FALSE(t.Connected());
  }
  ::close(fd);
  TTcpTransport idle;
  EXPECT_THROW(idle.WriteAll("x"), ESocketError);
  char c;
  EXPECT_THROW(idle.ReadExact(&c, 1), ESocketError);
}

}  // namespace

namespace {

// A peer that never answers: a listening socket whose connections are never accepted.
TEST(TcpTransportTest, ASilentPeerEndsTheHandshakeAndWritesByTheirTimeOuts) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The kernel completes TCP connections for a listening socket even if accept is never called.
  // The connect itself therefore succeeds, and it is the TLS handshake that runs out of time.
  ASSERT_EQ(::listen(fd, 8), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  TTransportOptions o;
  o.connectTimeoutMs = 300;
  o.writeTimeoutMs = 300;
  {
    TTcpTransport strict(o);
    EXPECT_THROW(strict.Connect("127.0.0.1", ntohs(addr.sin_port)), ETLSError);
  }
  o.allowPlain = true;
  TTcpTransport t(o);
  t.Connect("127.0.0.1", ntohs(addr.sin_port));  // the TLS attempt times out, plain connects
  EXPECT_FALSE(t.UsingTLS());
  std::string lots(64 * 1024 * 1024, 'x');  // more than the socket buffers hold
  EXPECT_THROW(t.WriteAll(lots), ESocketError);
  ::close(fd);
}

}  // namespace

namespace {

// Covers failures before, during and instead of a connection. Whatever goes wrong, the caller sees
// one family of errors and the failed call itself cleans up.
TEST(TcpTransportTest, FailuresAreTransportErrorsAndLeaveNoDescriptorOpen) {
  LoopbackPeer refusing("127.0.0.2", LoopbackPeer::kRefusing);
  UnansweredPeer unanswered("127.0.0.3");
  LoopbackPeer silent("127.0.0.4", LoopbackPeer::kSilent);  // takes the connection, never speaks
  TTransportOptions quick;
  quick.connectTimeoutMs = 300;
  TTransportOptions missingCa = quick;
  missingCa.caFile = "/nonexistent/ca.pem";
  // The returned function refers to the peer and does not copy it, so the peers have to outlive
  // the table of cases. They are declared ahead of it for that reason.
  auto connectTo = [](const LoopbackPeer& peer) {
    return [&peer](TTcpTransport& t) { t.Connect(peer.Ip(), peer.Port()); };
  };
  struct Case {
    const char* name;
    TTransportOptions options;
    std::function<void(TTcpTransport&)> call;
  };
  const std::vector<Case> cases = {
      {"connection refused", quick, connectTo(refusing)},
      {"connection never answered", quick, connectTo(unanswered)},
      {"no TLS from the peer", quick, connectTo(silent)},
      {"CA file missing", missingCa, connectTo(silent)},
      {"write without a connection", quick, [](TTcpTransport& t) { t.WriteAll("x"); }},
      {"read without a connection", quick, [](TTcpTransport& t) { t.ReadExact(1); }},
      {"peek without a connection", quick, [](TTcpTransport& t) { uint8_t b; t.PeekByte(b, 0); }},
      {"socket options without a connection", quick, [](TTcpTransport& t) { t.SetNoDelay(true); }},
      {"keep-alive without a connection", quick, [](TTcpTransport& t) { t.SetKeepAlive(true, 5000, 1000); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TTcpTransport t(k.options);
    const size_t before = OpenDescriptors();
    // An ETransportError is the expected outcome and passes silently. Anything else derived from
    // std::exception is recorded as a failure, and the loop goes on to the next case.
    try {
      k.call(t);
      ADD_FAILURE() << "no error";
    } catch (const ETransportError&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "an error outside the transport's family: " << e.what();
    }
    EXPECT_FALSE(t.Connected());
    // The transport is still alive here, so the count shows that the failed call closed its socket
    // and did not leave it to the destructor.
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

}  // namespace
