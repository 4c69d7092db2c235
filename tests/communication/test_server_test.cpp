// The test server's own behaviour, which the connection tests rely on: what it answers,
// what it records and how its faults look on the wire.
#include "testserver/test_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "communication/json_object_reader.h"
#include "communication/raw_client.h"
#include "platform/tcp_transport.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

// Each reply is compared as a whole text, so the order of its fields counts as well. The last part
// sends one more handshake to check the fields the server records from a reconnect.
TEST(TestServerTest, AnswersAndRecordsTheHandshake) {
  struct Case {
    const char* name;
    bool refuse;
    // With 0 the server repeats the client ID it was sent; any other value replaces it, as 77 does
    // in the second case. That gives a client a reply meant for someone else.
    int64_t replyId;
    std::string info;
    std::string reply;
  };
  const Case cases[] = {
      {"first connect", false, 0, R"({"clientConnectionID":5,"app":"vel.moran.cmd"})",
       R"({"clientConnectionID":5,"serverConnectionID":1001,"lastConnected":"2025-12-09T12:00:00.000Z"})"},
      {"other client id", false, 77, R"({"clientConnectionID":5,"serverConnectionID":1001,"reason":"crReconnect","lastConnected":"2025-12-09T12:00:00.000Z"})",
       R"({"clientConnectionID":77,"serverConnectionID":1001,"lastConnected":"2025-12-09T12:00:00.000Z"})"},
      {"refused", true, 0, R"({"clientConnectionID":5})", R"({"refused":true,"refusedReason":"No \"entry\""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, because its options are given at construction and the count of
    // recorded handshakes below must be exactly one.
    ServerOptions so;
    so.refuseHandshake = c.refuse;
    // The quotes inside the reason show that the server escapes it in the JSON. It is set in all
    // cases but appears in the reply only when the handshake is refused.
    so.refusedReason = "No \"entry\"";
    so.replyClientConnectionID = c.replyId;
    TestServer server(so);
    auto t = test::OpenRaw(server);
    // The handshake has no length field: the JSON follows the magic directly, and its end is where
    // the object closes.
    t->WriteAll("VELmORAn" + c.info);
    EXPECT_EQ(ReadJsonObject(*t), c.reply);
    // The handshake is recorded in the refused case too, and with the client's own ID 5 even where
    // the reply says 77.
    auto hs = server.Handshakes();
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].magic, "VELmORAn");
    EXPECT_EQ(hs[0].json, c.info);
    EXPECT_EQ(hs[0].clientConnectionID, 5);
  }
  ServerOptions so;
  TestServer server(so);
  auto t = test::OpenRaw(server);
  // Here lastConnected is a number and not a date text. The record only notes that the field was
  // there, so the handshake must still be read.
  t->WriteAll(R"(VELmORAn{"clientConnectionID":5,"serverConnectionID":1001,"reason":"crReconnect","lastConnected":1.5})");
  ReadJsonObject(*t);
  auto hs = server.Handshakes();
  ASSERT_EQ(hs.size(), 1u);
  EXPECT_EQ(hs[0].keys, (std::vector<std::string>{"clientConnectionID", "serverConnectionID", "reason", "lastConnected"}));
  EXPECT_EQ(hs[0].serverConnectionID, 1001);
  EXPECT_EQ(hs[0].reason, "crReconnect");
  EXPECT_TRUE(hs[0].hasLastConnected);
}

TEST(TestServerTest, RecordsRequestsAndAnswersFromItsTable) {
  TestServer server;
  // One byte more than 256 KiB (262144 + 1), so that a frame too large for a buffer of that size
  // is sent and read back whole.
  const std::string big(262145, 'b');
  Reply withData;
  // The JSON announces the two data frames and the frames field holds what is really sent. Both
  // must agree, or the reader falls out of step with the stream.
  withData.json = TestServer::ResponseJson(R"({"name":"n","value":1})", {"ab", big});
  withData.frames = {"ab", big};
  server.SetReply("/record/get", withData);
  Reply once;
  once.json = R"({"results":[{"name":"first","value":true}]})";
  // A pushed reply is used once and goes ahead of the one set for the path. The first request
  // therefore gets this one and the second gets withData.
  server.PushReply("/record/get", once);

  auto t = test::OpenRaw(server);
  t->WriteAll(R"(VELmORAn{"clientConnectionID":5})");
  ReadJsonObject(*t);
  const std::string request =
      R"({"tid":3,"cid":5,"sid":1001,"request":"/record/get","params":[{"name":"A","value":"x"},{"name":"B","value":2.5,"kind":"k"}],"data":[{"type":"memory","size":3},{"size":0,"encoded":true}]})";
  // Both requests go out before any answer is read, each as three frames: the request, xyz and an
  // empty one. The item of size 0 still has its frame; if the server skipped it, the next request
  // would be read out of step.
  for (int i = 0; i < 2; ++i)
    t->WriteAll(TestServer::Frame(request) + TestServer::Frame("xyz") + TestServer::Frame(""));
  EXPECT_EQ(test::ReadRawFrame(*t), once.json);
  EXPECT_EQ(test::ReadRawFrame(*t), withData.json);
  EXPECT_EQ(test::ReadRawFrame(*t), "ab");
  EXPECT_EQ(test::ReadRawFrame(*t), big);
  // A path without a reply in the table is still answered, with the two connection IDs and no
  // results, so a client waiting for it does not hang.
  t->WriteAll(TestServer::Frame(R"({"cid":5,"sid":1001,"request":"/unknown"})"));
  EXPECT_EQ(test::ReadRawFrame(*t), R"({"cid":5,"sid":1001})");

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  const RequestRecord& r = requests[0];
  EXPECT_EQ(r.json, request);
  EXPECT_EQ(r.path, "/record/get");
  EXPECT_EQ(r.tid, 3);
  EXPECT_EQ(r.cid, 5);
  EXPECT_EQ(r.sid, 1001);
  ASSERT_EQ(r.params.size(), 2u);
  EXPECT_EQ(r.params[0].name, "A");
  // Parameter values are recorded as their JSON text: the string keeps its quotes and 2.5 stays as
  // written. A kind that was not sent is recorded as empty.
  EXPECT_EQ(r.params[0].value, "\"x\"");
  EXPECT_EQ(r.params[0].kind, "");
  EXPECT_EQ(r.params[1].value, "2.5");
  EXPECT_EQ(r.params[1].kind, "k");
  ASSERT_EQ(r.data.size(), 2u);
  EXPECT_EQ(r.data[0].type, "memory");
  EXPECT_EQ(r.data[0].size, 3);
  EXPECT_EQ(r.data[0].bytes, "xyz");
  EXPECT_TRUE(r.data[1].encoded);
  EXPECT_EQ(r.data[1].bytes, "");
}

// Without recording a request is only scanned: the reply still follows its path, and the
// data frames it announces (also inside nested values or after other arrays) are read so
// that the next request is read in step.
TEST(TestServerTest, AnswersInStepWithoutRecording) {
  ServerOptions so;
  so.record = false;
  TestServer server(so);
  Reply reply;
  reply.json = R"({"results":[{"name":"n","value":1}]})";
  server.SetReply("/record/get", reply);
  auto t = test::OpenRaw(server);
  t->WriteAll(R"(VELmORAn{"clientConnectionID":5})");
  ReadJsonObject(*t);
  struct Case {
    const char* name;
    std::string json;
    // The data frames sent after the request, one for each item of its own data list. The first
    // case has a data list only inside a parameter value, which announces nothing, so it sends
    // none.
    std::vector<std::string> frames;
    std::string answer;
  };
  const Case cases[] = {
      {"no data", R"({"cid":5,"request":"/record/get","params":[{"name":"A","value":[1,{"data":[2]}]}]})", {}, reply.json},
      {"two items", R"({"request":"/record/get","data":[{"type":"memory","size":3},{"size":0,"encoded":true}]})",
       {"xyz", ""}, reply.json},
      {"path after data", R"({"data":[{"size":2}],"params":[],"request":"/record/get"})", {"ab"}, reply.json},
      {"unknown path", R"({"cid":5,"sid":1001,"request":"/unknown","data":[{}]})", {"q"}, R"({"cid":5,"sid":1001})"},
  };
  // The cases share one connection, so a frame left unread or read too many in one case would
  // spoil the answer of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = TestServer::Frame(c.json);
    for (const auto& f : c.frames) out += TestServer::Frame(f);
    t->WriteAll(out);
    EXPECT_EQ(test::ReadRawFrame(*t), c.answer);
  }
  EXPECT_TRUE(server.Requests().empty());
  // A frame that is not a JSON object ends the connection.
  t->WriteAll(TestServer::Frame("[1]"));
  // The peek must find the connection closed in an orderly way. A byte arriving instead would mean
  // that the server had answered the array.
  uint8_t byte = 0;
  EXPECT_THROW(t->PeekByte(byte, 10000), EConnClosedGracefully);
}

TEST(TestServerTest, OversizedAndNegativeLengthsCanBeAnnounced) {
  // The length is given to std::string explicitly because the text starts with a zero byte, which
  // would otherwise end it at once. The expected bytes are in network order, highest first.
  EXPECT_EQ(TestServer::LengthField(0x20), std::string("\0\0\0\x20", 4));
  EXPECT_EQ(TestServer::LengthField(-1), std::string("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(TestServer::LengthField(0x7FFFFFFF), std::string("\x7F\xFF\xFF\xFF", 4));
  // The JSON is 32 characters long, so its length field is 0x20.
  EXPECT_EQ(TestServer::Frame(R"({"cid":5,"request":"/keepalive"})"),
            std::string("\0\0\0\x20", 4) + R"({"cid":5,"request":"/keepalive"})");
}

// Clients that come all at once wait in the listen backlog while the accept loop is busy
// (held here): every connect completes, none times out. The bound only ends a failing wait.
TEST(TestServerTest, TwoHundredConnectsCompleteWhileTheAcceptLoopIsHeld) {
  constexpr int kClients = 200;
  ServerOptions so;
  // Without TLS the test looks at the TCP connect alone, which the kernel completes without the
  // server accepting.
  so.tls = false;
  so.acceptHeld = true;
  TestServer server(so);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(server.Port());
  std::vector<pollfd> pending;
  std::vector<int> fds;
  for (int i = 0; i < kClients; ++i) {
    // Non-blocking sockets let one thread start all 200 connects without waiting for any of them.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    fds.push_back(fd);
    // A connect on the loopback may be complete at once; such a socket has nothing to wait for and
    // is left out of the pending list.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) continue;
    ASSERT_EQ(errno, EINPROGRESS);
    pending.push_back({fd, POLLOUT, 0});
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pending.empty() && std::chrono::steady_clock::now() < until) {
    // Zero means that nothing happened within 100 ms and a negative value that poll failed. In
    // both cases revents says nothing new, so the loop goes on until the time is up.
    if (::poll(pending.data(), pending.size(), 100) <= 0) continue;
    // An event tells that a connect has ended, not how. SO_ERROR gives the outcome: 0 for success,
    // else the error, which is reported. Either way the socket leaves the list, so what remains at
    // the end are connects that did not finish.
    std::erase_if(pending, [](const pollfd& p) {
      int error = 0;
      socklen_t length = sizeof error;
      if (p.revents == 0) return false;
      ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length);
      EXPECT_EQ(error, 0) << std::strerror(error);
      return true;
    });
  }
  EXPECT_EQ(pending.size(), 0u) << kClients - pending.size() << " of " << kClients << " connects completed";
  // Accepting resumes only after the count, so no connect above can have been helped by it.
  server.ResumeAccepting();
  // This list has every socket opened, including those that connected at once and were not
  // pending.
  for (const int fd : fds) ::close(fd);
  server.Stop();
}

}  // namespace
