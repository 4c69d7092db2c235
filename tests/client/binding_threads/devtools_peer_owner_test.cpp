// The debugger's server serves only its own user: the owner of each connection's peer
// socket is looked up right after the accept, and another user's peer, or one whose owner
// cannot be found, is answered 403 at once (discovery requests and websocket upgrades alike)
// and takes no place among the connections.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "client/binding/debugger/devtools_server.h"
#include "client/binding/debugger/socket_peer_owner.h"
#include "client/binding/websocket_client.h"
#include "platform/tcp_listener.h"
#include "support/process_log_lines.h"

namespace velmoran::test {
namespace {

constexpr uint32_t kNobody = 65534;

TEST(PeerRefusalTest, OnlyTheOwnUserIsServed) {
  const struct {
    TPeerOwner owner;
    bool refused;
    const char* names;  // a part of the warning
  } cases[] = {
      {{true, 1000, {}}, false, ""},
      {{true, kNobody, {}}, true, "user id 65534"},
      {{true, 0, {}}, true, "user id 0:"},
      {{false, 0, "sock_diag: No such file or directory"}, true, "cannot be found (sock_diag: No such file"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> refusal = PeerRefusal(c.owner, 1000);
    ASSERT_EQ(refusal.has_value(), c.refused) << c.names;
    if (!refusal) continue;
    EXPECT_NE(refusal->find(c.names), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find("(user id 1000)"), std::string::npos) << *refusal;
  }
}

TEST(PeerOwnerInTcpTableTest, TheLineWhoseLocalEndIsThePeerGivesTheOwner) {
  // 127.0.0.1 as the kernel prints it on this machine's byte order.
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  char text[9];
  std::snprintf(text, sizeof text, "%08X", loopback);
  const std::string lo(text);
  // Server 127.0.0.1:9222 (0x2406), peer 127.0.0.1:40000 (0x9C40). The server's own accepted
  // socket (the ends the other way round) belongs to the server's user and must not count.
  const std::string table =
      "  sl  localAddress rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: " +
      lo +
      ":2406 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1\n"
      "   1: " +
      lo + ":2406 " + lo +
      ":9C40 01 00000000:00000000 00:00000000 00000000     0        0 2 1\n"
      "   2: " +
      lo + ":9C40 " + lo + ":2406 01 00000000:00000000 00:00000000 00000000 65534        0 3 1\n";
  const TConnectionEnds ends{loopback, 9222, loopback, 40000};
  TPeerOwner owner = PeerOwnerInTcpTable(table, ends);
  ASSERT_TRUE(owner.found) << owner.failure;
  EXPECT_EQ(owner.uid, kNobody);

  // Another peer port is not listed.
  owner = PeerOwnerInTcpTable(table, {loopback, 9222, loopback, 40001});
  EXPECT_FALSE(owner.found);
  EXPECT_NE(owner.failure.find("not listed"), std::string::npos);
  EXPECT_FALSE(PeerOwnerInTcpTable("", ends).found);
}

// A server whose peer owner lookup answers what the test says, and counts the handlers' calls.
class InjectedOwnerTest : public ::testing::Test {
protected:
  void SetUp() override {
    fServer.SetHandlers({[this](int32_t) {
                           ++fConnected;
                           return static_cast<void*>(this);
                         },
                         {},
                         {},
                         {}});
    fServer.Listen();
    fHost = "127.0.0.1:" + std::to_string(fServer.Port());
  }
  void TearDown() override { fServer.Stop(); }

  // Set by the test between connections, read by the accept thread.
  void Answer(TPeerOwner owner) {
    std::lock_guard lock(fAnswerMutex);
    fAnswer = std::move(owner);
  }
  TPeerOwner Answered() {
    std::lock_guard lock(fAnswerMutex);
    return fAnswer;
  }

  std::mutex fAnswerMutex;
  TPeerOwner fAnswer;
  std::atomic<int> fConnected{0};
  TWebSocketServer fServer{"10.2-test", 0, {}, {}, [this](int) { return Answered(); }};
  std::string fHost;
};

TEST_F(InjectedOwnerTest, OwnUserServedOtherUserAndUnknownUserRefused) {
  const struct {
    const char* name;
    TPeerOwner owner;
    bool served;
  } cases[] = {
      {"own user", {true, static_cast<uint32_t>(geteuid()), {}}, true},
      {"another user", {true, static_cast<uint32_t>(geteuid()) + 1, {}}, false},
      {"failed lookup", {false, 0, "sock_diag: Operation not permitted"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.owner);
    const int before = fConnected;
    {
      WebSocketClient client(fServer.Port());
      const std::string list = client.Get("/json/list", fHost);
      if (c.served) {
        EXPECT_EQ(list.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << list;
      } else {
        EXPECT_EQ(list.rfind("HTTP/1.0 403 Forbidden\r\n", 0), 0u) << list;
        EXPECT_TRUE(client.ClosedByServer());
      }
    }
    {
      WebSocketClient client(fServer.Port());
      const std::string head = client.Upgrade(fHost, "/" + fServer.TargetId());
      EXPECT_EQ(head.rfind(c.served ? "HTTP/1.1 101 " : "HTTP/1.0 403 ", 0), 0u) << head;
    }
    // A refused peer never reaches the handlers.
    if (!c.served) EXPECT_EQ(fConnected, before);
  }
}

// Each of another user's connections is refused at once; the log gets one warning of that
// user per interval, and the count of the others when the server stops.
TEST(RefusalWarningTest, AnotherUsersRefusalsAreLoggedOncePerIntervalWithTheirCount) {
  const uint32_t other = static_cast<uint32_t>(geteuid()) + 7;
  TDevToolsLimits limits;
  limits.WarningInterval = std::chrono::hours(24);  // all refusals of the test fall in one
  TWebSocketServer server{"10.2-test", 0, limits, {}, [other](int) { return TPeerOwner{true, other, {}}; }};
  server.Listen();
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  const std::string warning = "WARNING: The debugger refused a connection of user id " + std::to_string(other) + ":";
  const std::string repeats = "WARNING: Repeated 4 times since it was written: The debugger refused a connection of user id " +
                              std::to_string(other) + ":";
  const int before = velmoran::testing::ProcessLogLinesWith(warning);
  const int repeatsBefore = velmoran::testing::ProcessLogLinesWith(repeats);
  ASSERT_GE(before, 0) << "the process log is a file";
  constexpr int kRefused = 5;
  for (int i = 0; i < kRefused; ++i) {
    WebSocketClient client(server.Port());
    const std::string list = client.Get("/json/list", host);
    EXPECT_EQ(list.rfind("HTTP/1.0 403 Forbidden\r\n", 0), 0u) << list;
  }
  EXPECT_EQ(velmoran::testing::ProcessLogLinesWith(warning), before + 1);
  server.Stop();
  EXPECT_EQ(velmoran::testing::ProcessLogLinesWith(repeats), repeatsBefore + 1);
  EXPECT_EQ(velmoran::testing::ProcessLogLinesWith(warning), before + 1);
}

TEST(SocketPeerOwnerTest, AConnectionOfThisProcessBelongsToItsUser) {
  TTcpListener listener;
  listener.Listen(0);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  TSocketHandle client(fd);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(listener.Port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  TSocketHandle accepted = listener.Accept();
  ASSERT_TRUE(accepted);
  const TPeerOwner owner = SocketPeerOwner(accepted.Get());
  ASSERT_TRUE(owner.found) << owner.failure;
  EXPECT_EQ(owner.uid, geteuid());
  // A descriptor that is no connection is not found, and says why.
  const TPeerOwner none = SocketPeerOwner(-1);
  EXPECT_FALSE(none.found);
  EXPECT_FALSE(none.failure.empty());
  listener.Close();
}

// In a forked child as nobody: one request, the answer's first line compared. Only calls
// that are safe after fork in a process with threads (no allocation).
int AnswerStartsWith(uint16_t port, const std::string& request, const char* expected) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 2;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return 3;
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return 4;
  static char answer[256];
  size_t got = 0;
  for (ssize_t n; got < sizeof answer - 1 && (n = read(fd, answer + got, sizeof answer - 1 - got)) > 0;)
    got += static_cast<size_t>(n);
  close(fd);
  return got >= std::strlen(expected) && std::memcmp(answer, expected, std::strlen(expected)) == 0 ? 0 : 5;
}

// A listening server of the kernel's own peer lookup whose connect handler counts the
// connections that reach it.
struct TCountingServer {
  TCountingServer() {
    server.SetHandlers({[this](int32_t) {
                          ++connected;
                          return static_cast<void*>(this);
                        },
                        {},
                        {},
                        {}});
    server.Listen();
  }
  ~TCountingServer() { server.Stop(); }

  std::atomic<int> connected{0};
  TWebSocketServer server{"10.2-test", 0};
};

TEST(SocketPeerOwnerTest, ARealClientOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  TCountingServer counting;
  TWebSocketServer& server = counting.server;
  const std::atomic<int>& connected = counting.connected;
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  const std::string list = "GET /json/list HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
  const std::string upgrade = "GET /" + server.TargetId() + " HTTP/1.1\r\nHost: " + host +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  const uint16_t port = server.Port();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    const int listed = AnswerStartsWith(port, list, "HTTP/1.0 403 Forbidden\r\n");
    const int upgraded = AnswerStartsWith(port, upgrade, "HTTP/1.0 403 Forbidden\r\n");
    _exit(listed != 0 ? 10 + listed : upgraded != 0 ? 20 + upgraded : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no user change; 1x: /json/list, 2x: the upgrade (2 socket, 3 connect, "
                                       "4 write, 5 another answer)";
  EXPECT_EQ(connected, 0);

  // The program's own user is still served.
  WebSocketClient own(port);
  EXPECT_EQ(own.Get("/json/list", host).rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  server.Stop();
}

// Many idle connections of another user: as a user id no other case uses, so that the count
// of its warnings is this case's.
constexpr uint32_t kIdleUser = 40440;
constexpr int kIdleConnections = 40;

// In the forked child, as kIdleUser: opens the connections and sends nothing on them; each
// must be answered 403 and closed without a request. Only calls that are safe after fork in
// a process with threads.
int OpenIdleConnections(uint16_t port, int (&fds)[kIdleConnections]) {
  static const char kForbidden[] = "HTTP/1.0 403 Forbidden\r\n";
  for (int& fd : fds) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 2;
    // Bounded: a server that waits for a request would hold the read.
    const timeval wait{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return 3;
  }
  for (int fd : fds) {
    static char answer[256];
    size_t got = 0;
    ssize_t n = 0;
    while (got < sizeof answer && (n = read(fd, answer + got, sizeof answer - got)) > 0) got += static_cast<size_t>(n);
    if (n != 0) return 4;  // no end: the connection was held
    if (got < sizeof kForbidden - 1 || std::memcmp(answer, kForbidden, sizeof kForbidden - 1) != 0) return 5;
  }
  return 0;
}

// Another user's connections take no place among the connections: with 40 of them held idle,
// the program's own user still lists the targets and upgrades, and each is refused at once,
// with one warning for all of them (the server's interval).
TEST(SocketPeerOwnerTest, AnotherUsersIdleConnectionsLeaveTheOwnUserServed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  TCountingServer counting;
  TWebSocketServer& server = counting.server;
  const std::atomic<int>& connected = counting.connected;
  const uint16_t port = server.Port();
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const std::string warning = "WARNING: The debugger refused a connection of user id " + std::to_string(kIdleUser) + ":";
  const int before = velmoran::testing::ProcessLogLinesWith(warning);
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    close(release[1]);
    if (setgid(kIdleUser) != 0 || setuid(kIdleUser) != 0) _exit(1);
    static int fds[kIdleConnections];
    const char code = static_cast<char>(OpenIdleConnections(port, fds));
    if (write(ready[1], &code, 1) != 1) _exit(6);
    // The connections stay open while the own user is served.
    char byte;
    while (read(release[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char code = 1;
  const bool told = read(ready[0], &code, 1) == 1;
  close(ready[0]);
  EXPECT_TRUE(told);
  EXPECT_EQ(code, 0) << "1: no user change; 2 socket, 3 connect, 4 the connection was held, 5 another answer";

  WebSocketClient list(port);
  EXPECT_EQ(list.Get("/json/list", host).rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  WebSocketClient upgrade(port);
  EXPECT_EQ(upgrade.Upgrade(host, "/" + server.TargetId()).rfind("HTTP/1.1 101 ", 0), 0u);
  close(release[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(connected, 2) << "only the own user's connections reach the handlers";
  EXPECT_EQ(velmoran::testing::ProcessLogLinesWith(warning), before + 1);
  server.Stop();
}

}  // namespace
}  // namespace velmoran::test
