// The debugger's server on a real loopback socket, with recording handlers: discovery
// answers, the Host, Origin and path checks, the handshake, frames both ways, connection
// ids, malformed input that ends only its own connection, and the limits that keep one
// client from exhausting the server or holding up the others.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "client/binding/debugger/devtools_server.h"
#include "client/binding/websocket_client.h"
#include "support/process_log_lines.h"

namespace velmoran::test {
namespace {

// What the handlers saw, from the connection threads.
struct Recorder {
  // Guards the vectors below, which the connection threads fill while the test thread reads them.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int32_t> connected, upgraded, disconnected;
  std::vector<std::pair<int32_t, std::string>> messages;
  // Its address is what the connect handler returns; the server hands it back to the later
  // handlers, and SendMessage and CloseSession must be given the same pointer.
  int client_tag = 0;

  // The handlers point into this object, so it has to outlive every call the server makes to them.
  TDevToolsHandlers Handlers() {
    return {
        [this](int32_t id) {
          Note([&] { connected.push_back(id); });
          return static_cast<void*>(&client_tag);
        },
        [this](void* client, int32_t id) {
          EXPECT_EQ(client, &client_tag);
          Note([&] { upgraded.push_back(id); });
        },
        [this](void*, int32_t id, const std::string& text) { Note([&] { messages.emplace_back(id, text); }); },
        [this](void*, int32_t id) { Note([&] { disconnected.push_back(id); }); },
    };
  }
  // Changes a record under the lock and notifies after releasing it, so that a woken waiter does
  // not run straight into a held mutex.
  template <class Fn>
  void Note(Fn fn) {
    {
      std::lock_guard lock(mutex);
      fn();
    }
    changed.notify_all();
  }
  // A copy of one of the records, taken under the lock.
  template <class T>
  T Copy(const T& record) {
    // The argument is a reference and is read only from here on, so a caller may name a field
    // without holding the mutex.
    std::lock_guard lock(mutex);
    return record;
  }
  // The condition runs with the mutex held, so it must read the fields directly: calling Copy
  // inside it would lock the same mutex twice. The answer is false if the condition still fails
  // after 10 seconds.
  template <class Cond>
  bool WaitFor(Cond cond) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), cond);
  }
};

class DevToolsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetHandlers(recorder_.Handlers());
    // Listen answers whether the server was listening already, hence false here and true for the
    // repeated call.
    ASSERT_FALSE(server_.Listen());
    EXPECT_TRUE(server_.Listen());  // already listening
    // The port is known only after Listen, as the server was made with port 0 and the system picks
    // a free one.
    host_ = "localhost:" + std::to_string(server_.Port());
  }
  // The stop has to come before the members go: recorder_ is declared after server_ and therefore
  // destroyed first, while the handlers still point into it.
  void TearDown() override { server_.Stop(); }

  std::string Upgraded(WebSocketClient& client) {
    // The client can have its answer before the upgrade handler has run. Counting first and
    // waiting for a higher count makes sure that the new id is recorded when this returns.
    const size_t before = recorder_.Copy(recorder_.upgraded).size();
    const std::string head = client.Upgrade(host_, "/" + server_.TargetId());
    recorder_.WaitFor([&] { return recorder_.upgraded.size() > before; });
    return head;
  }

  TWebSocketServer server_{"10.2-test", 0};
  Recorder recorder_;
  std::string host_;
};

TEST_F(DevToolsServerTest, DiscoveryAnswersAndTheirConnectionEndReportsNoSession) {
  {
    WebSocketClient client(server_.Port());
    const std::string version = client.Get("/json/version", host_);
    // With position 0, rfind matches only at the very beginning, so a result of 0 means that the
    // answer starts with this text.
    EXPECT_EQ(version.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << version;
    EXPECT_NE(version.find("\"Browser\": \"Velmoran/v10.2-test, V8 10.2-test\""), std::string::npos);
    // The same connection serves the next request.
    const std::string list = client.Get("/json/list", "127.0.0.1:" + std::to_string(server_.Port()));
    EXPECT_NE(list.find("\"webSocketDebuggerUrl\": \"ws://127.0.0.1:" + std::to_string(server_.Port()) + "/" +
                        server_.TargetId() + "\""),
              std::string::npos)
        << list;
    // An answer that is not served has its length, and ends its connection.
    EXPECT_EQ(client.Get("/json/protocol", host_).rfind("HTTP/1.0 501 Not Implemented\r\nContent-Length: 0\r\n", 0),
              0u);
    EXPECT_TRUE(client.ClosedByServer());
  }
  {
    WebSocketClient client(server_.Port());
    EXPECT_EQ(client.Get("/favicon.ico", host_).rfind("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n", 0), 0u);
    EXPECT_TRUE(client.ClosedByServer());
  }
  // Two calls for four requests: the connect handler is called for a connection, not for a
  // request.
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.connected.size() == 2; }));
  server_.Stop();
  EXPECT_TRUE(recorder_.Copy(recorder_.upgraded).empty());
  // A connection that served only discovery requests has had a connect call but gets no disconnect
  // call; that one belongs to upgraded sessions.
  EXPECT_TRUE(recorder_.Copy(recorder_.disconnected).empty());
}

TEST_F(DevToolsServerTest, RequestNamingAnotherHostIsRefusedAndClosed) {
  // One host has a foreign name with the right port, the other a local name with the wrong port,
  // so both halves of the header have to be checked.
  for (const std::string& host : {std::string("evil.example:") + std::to_string(server_.Port()),
                                 std::string("localhost:1")}) {
    WebSocketClient client(server_.Port());
    EXPECT_EQ(client.Get("/json/list", host).rfind("HTTP/1.0 403 Forbidden\r\n", 0), 0u);
    EXPECT_TRUE(client.ClosedByServer());
  }
  WebSocketClient upgrade(server_.Port());
  // The path is the target's own, which leaves the Host header as the reason for the refusal.
  EXPECT_EQ(upgrade.Upgrade("attacker.example:" + std::to_string(server_.Port()), "/" + server_.TargetId())
                .rfind("HTTP/1.0 403 ", 0),
            0u);
  EXPECT_TRUE(upgrade.ClosedByServer());
  EXPECT_TRUE(recorder_.Copy(recorder_.upgraded).empty());
}

TEST_F(DevToolsServerTest, WebSocketCarriesMessagesBothWaysUnderIncreasingIds) {
  WebSocketClient first(server_.Port());
  WebSocketClient second(server_.Port());
  // The accept value is computed from the key in the client's request, so comparing the whole text
  // relies on the client sending a fixed key.
  EXPECT_EQ(Upgraded(first),
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
  Upgraded(second);
  const std::vector<int32_t> upgraded = recorder_.Copy(recorder_.upgraded);
  ASSERT_EQ(upgraded.size(), 2u);
  // Upgraded waits for the handler each time, so the first entry belongs to `first` and the second
  // to `second`.
  const int32_t id1 = upgraded[0], id2 = upgraded[1];
  EXPECT_EQ(id2, id1 + 1);

  // 200 bytes are more than the 125 that fit the short length field, so this frame takes the
  // 2-byte length form.
  first.SendRaw(WebSocketClient::MaskedFrame(TWebSocketOpcode::kText, std::string(200, 'm')));
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.messages.size() == 1; }));
  EXPECT_EQ(recorder_.Copy(recorder_.messages)[0], std::make_pair(id1, std::string(200, 'm')));

  // More than 65535 bytes, the most that the 2-byte length can express.
  const std::string big(70000, 'b');
  EXPECT_TRUE(server_.SendMessage(&recorder_.client_tag, id2, big));
  // Both the client pointer and the connection id have to match; each of these two calls gets one
  // of them wrong.
  EXPECT_FALSE(server_.SendMessage(&recorder_.client_tag, id2 + 100, "nobody"));
  EXPECT_FALSE(server_.SendMessage(nullptr, id2, "other client"));
  const std::optional<ReceivedFrame> frame = second.ReadFrame();
  ASSERT_TRUE(frame);
  // 0x80 marks the final frame of a message and 1 is the text opcode.
  EXPECT_EQ(frame->first, 0x81);
  EXPECT_EQ(frame->length_code, 127);  // the 8-byte length form
  EXPECT_EQ(frame->payload, big);

  first.Close();
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.disconnected.size() == 1; }));
  EXPECT_EQ(recorder_.Copy(recorder_.disconnected)[0], id1);
}

TEST_F(DevToolsServerTest, MalformedInputEndsOnlyItsOwnConnection) {
  const std::string masked_text = WebSocketClient::MaskedFrame(TWebSocketOpcode::kText, "ok");
  // `upgrade` tells whether the handshake comes before the bytes. The huge length is a frame
  // header of 14 bytes: 0x81 for a final text frame, 0xFF for masked with length code 127, eight
  // bytes giving a length of 2^63 - 1, and the four mask bytes. The unmasked frame breaks the rule
  // that clients mask their frames, and the stray continuation has no message to continue.
  const struct {
    const char* name;
    bool upgrade;
    std::string bytes;
  } cases[] = {
      {"request head without end", false, "GET /json HTTP/1.1\r\nX: " + std::string(20000, 'a')},
      {"unmasked frame", true, EncodeWebSocketFrame(TWebSocketOpcode::kText, "hi")},
      {"binary frame", true, WebSocketClient::MaskedFrame(TWebSocketOpcode::kBinary, "b")},
      {"huge length", true, std::string("\x81\xFF\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFFmask", 14)},
      {"stray continuation", true, WebSocketClient::MaskedFrame(TWebSocketOpcode::kContinuation, "c")},
  };
  // Connected before the bad input and used after it: its session has to survive each case.
  WebSocketClient bystander(server_.Port());
  Upgraded(bystander);
  const int32_t bystander_id = recorder_.Copy(recorder_.upgraded).back();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebSocketClient client(server_.Port());
    if (c.upgrade) Upgraded(client);
    client.SendRaw(c.bytes);
    EXPECT_TRUE(client.ClosedByServer());
  }
  const size_t before = recorder_.Copy(recorder_.messages).size();
  bystander.SendRaw(masked_text);
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.messages.size() > before; }));
  EXPECT_EQ(recorder_.Copy(recorder_.messages).back(), std::make_pair(bystander_id, std::string("ok")));
}

TEST_F(DevToolsServerTest, PingIsAnsweredAndCloseEndsTheSession) {
  WebSocketClient client(server_.Port());
  Upgraded(client);
  client.SendRaw(WebSocketClient::MaskedFrame(TWebSocketOpcode::kPing, "are you there"));
  const std::optional<ReceivedFrame> pong = client.ReadFrame();
  ASSERT_TRUE(pong);
  // 0x80 for a final frame plus opcode 0xA, a pong; it has to carry the ping's own payload.
  EXPECT_EQ(pong->first, 0x8A);
  EXPECT_EQ(pong->payload, "are you there");
  // The payload is the status code in network byte order: 0x03E8 is 1000, a normal closure.
  client.SendRaw(WebSocketClient::MaskedFrame(TWebSocketOpcode::kClose, std::string("\x03\xE8", 2)));
  const std::optional<ReceivedFrame> close = client.ReadFrame();
  ASSERT_TRUE(close);
  // 0x80 for a final frame plus opcode 8, a close: the server answers the client's close before it
  // ends the connection.
  EXPECT_EQ(close->first, 0x88);
  EXPECT_TRUE(client.ClosedByServer());
  EXPECT_TRUE(recorder_.WaitFor([&] { return recorder_.disconnected.size() == 1; }));
}

// The end of a debugged context closes its sessions with a close frame and a status code;
// the client's close then ends the connection without a second close from the server.
TEST_F(DevToolsServerTest, CloseSessionSendsACloseFrameWithItsStatusCode) {
  WebSocketClient client(server_.Port());
  Upgraded(client);
  const int32_t id = recorder_.Copy(recorder_.upgraded).back();
  // An id without a session is reported as false and leaves the real session open for the next
  // call.
  EXPECT_FALSE(server_.CloseSession(&recorder_.client_tag, id + 1, kWebSocketGoingAway)) << "no such session";
  ASSERT_TRUE(server_.CloseSession(&recorder_.client_tag, id, kWebSocketGoingAway));
  const std::optional<ReceivedFrame> close = client.ReadFrame();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->first, 0x88);
  // 0x03E9 is 3 * 256 + 233 = 1001, the status code for going away.
  EXPECT_EQ(close->payload, std::string("\x03\xE9", 2));
  client.SendRaw(WebSocketClient::MaskedFrame(TWebSocketOpcode::kClose, std::string("\x03\xE9", 2)));
  EXPECT_FALSE(client.ReadFrame()) << "the handshake is over: the connection ends";
  EXPECT_TRUE(recorder_.WaitFor([&] { return recorder_.disconnected.size() == 1; }));
}

TEST_F(DevToolsServerTest, StopEndsOpenConnectionsAndClearedHandlersAreNotCalled) {
  WebSocketClient client(server_.Port());
  Upgraded(client);
  // Cleared while a session is open, so the stop that follows would report a disconnect if the
  // handlers were still in use.
  server_.ClearHandlers();
  server_.Stop();
  EXPECT_FALSE(server_.Listening());
  EXPECT_TRUE(client.ClosedByServer());
  EXPECT_TRUE(recorder_.Copy(recorder_.disconnected).empty());
}

TEST_F(DevToolsServerTest, WebSocketOnlyForTheTargetsOwnPathFromLocalFrontEnds) {
  const std::string own = "/" + server_.TargetId();
  const std::string port = std::to_string(server_.Port());
  const struct {
    const char* name;
    std::string path;
    std::string headers;
    const char* status;  // the beginning of the answer
  } cases[] = {
      {"a program without Origin", own, "", "HTTP/1.1 101 "},
      {"the browser's DevTools", own, "Origin: devtools://devtools\r\n", "HTTP/1.1 101 "},
      {"an older DevTools", own, "Origin: chrome-devtools://devtools\r\n", "HTTP/1.1 101 "},
      {"a page of this port", own, "Origin: http://127.0.0.1:" + port + "\r\n", "HTTP/1.1 101 "},
      {"a page of another site", own, "Origin: http://evil.example\r\n", "HTTP/1.0 403 "},
      {"a page of another local port", own, "Origin: http://localhost:1\r\n", "HTTP/1.0 403 "},
      {"an opaque origin", own, "Origin: null\r\n", "HTTP/1.0 403 "},
      {"the header's name in lower case", own, "origin: https://evil.example\r\n", "HTTP/1.0 403 "},
      {"any other path", "/0f1e2d3c", "", "HTTP/1.0 404 "},
      {"the root", "/", "", "HTTP/1.0 404 "},
      {"the id with more", own + "x", "", "HTTP/1.0 404 "},
  };
  size_t accepted = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebSocketClient client(server_.Port());
    const std::string head = client.Upgrade(host_, c.path, c.headers);
    EXPECT_EQ(head.rfind(c.status, 0), 0u) << head;
    if (head.rfind("HTTP/1.1 101 ", 0) == 0) {
      ++accepted;
      // Waiting for the handler keeps the count in step: without it, the size check at the end
      // could run before the last upgrade is recorded.
      ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.upgraded.size() == accepted; }));
    } else {
      EXPECT_TRUE(client.ClosedByServer());
    }
  }
  EXPECT_EQ(accepted, 4u);
  EXPECT_EQ(recorder_.Copy(recorder_.upgraded).size(), 4u);
}

TEST_F(DevToolsServerTest, TargetIdIsARandomVersion4Uuid) {
  const std::string& id = server_.TargetId();
  ASSERT_EQ(id.size(), 36u) << id;
  for (size_t i = 0; i < id.size(); ++i) {
    SCOPED_TRACE(i);
    // The groups have 8, 4, 4, 4 and 12 digits, which puts the dashes at 8, 13, 18 and 23 and
    // makes 36 characters.
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(id[i], '-');
    else
      EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << id;
  }
  EXPECT_EQ(id[14], '4') << id;                                         // version 4: random
  // Position 19 opens the fourth group. The variant fixes its two top bits to 10, which leaves the
  // digits 8, 9, a and b.
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;  // the RFC 4122 variant
  EXPECT_EQ(TWebSocketServer("v", 0).TargetId(), id);                    // one per process
}

// A server with limits of its own, small enough to reach in a test.
class DevToolsLimitsTest : public ::testing::Test {
 protected:
  // The limits are passed to the constructor, so each test fills them in first and calls this
  // before it connects a client.
  void Start(TDevToolsLimits limits, TDevToolsThreadStart thread_start = {}) {
    server_ = std::make_unique<TWebSocketServer>("10.2-test", 0, limits, std::move(thread_start));
    server_->SetHandlers(recorder_.Handlers());
    server_->Listen();
    host_ = "localhost:" + std::to_string(server_->Port());
  }
  void TearDown() override {
    // There is no server if a test ended before it called Start.
    if (server_) server_->Stop();
  }
  // The handshake; answers the connection's id.
  int32_t Upgraded(WebSocketClient& client) {
    const size_t before = recorder_.Copy(recorder_.upgraded).size();
    EXPECT_EQ(client.Upgrade(host_, "/" + server_->TargetId()).rfind("HTTP/1.1 101 ", 0), 0u);
    EXPECT_TRUE(recorder_.WaitFor([&] { return recorder_.upgraded.size() > before; }));
    // The last entry is this client's as long as the handshakes are made one after the other.
    return recorder_.Copy(recorder_.upgraded).back();
  }
  bool Served(WebSocketClient& client) { return client.Get("/json", host_).rfind("HTTP/1.0 200 OK\r\n", 0) == 0; }

  // Declared before server_ and so destroyed after it, as the handlers point into the recorder.
  Recorder recorder_;
  std::unique_ptr<TWebSocketServer> server_;
  std::string host_;
};

TEST_F(DevToolsLimitsTest, ConnectionsBeyondTheCapAreClosedAtOnceUntilAPlaceIsFree) {
  TDevToolsLimits limits;
  limits.max_connections = 2;
  Start(limits);
  WebSocketClient first(server_->Port()), second(server_->Port());
  Upgraded(first);
  Upgraded(second);
  // The number in the text is the limit set above, so the two have to change together.
  const std::string warning = "WARNING: The debugger closed a connection of its own user (user id " +
                              std::to_string(geteuid()) + "): it serves at most 2 connections at once.";
  const int before = velmoran::testing::ProcessLogLinesWith(warning);
  WebSocketClient third(server_->Port());
  EXPECT_TRUE(third.ClosedByServer());
  // Upgraded sessions keep their places, so with two of them open the cap of 2 is reached.
  EXPECT_EQ(recorder_.Copy(recorder_.connected).size(), 2u);  // the third was never taken in
  EXPECT_EQ(velmoran::testing::ProcessLogLinesWith(warning), before + 1) << "closed with a word in the log";

  // A client that has seen its connection end finds its place free.
  first.SendRaw(WebSocketClient::MaskedFrame(TWebSocketOpcode::kClose, std::string("\x03\xE8", 2)));
  EXPECT_TRUE(first.ClosedByServer());
  // There is no wait or retry here, so the server has to free the place before the client can see
  // its connection end.
  WebSocketClient fourth(server_->Port());
  EXPECT_TRUE(Served(fourth));
}

TEST_F(DevToolsLimitsTest, StalledRequestsAndFramesEndButAQuietSessionStays) {
  TDevToolsLimits limits;
  // The first limit applies to a request head and ends `silent` and `half_head`; the second
  // applies to a frame that has begun and ends `half_frame`.
  limits.request_timeout_ms = 200;
  limits.message_timeout_ms = 200;
  Start(limits);
  WebSocketClient quiet(server_->Port());
  const int32_t quiet_id = Upgraded(quiet);

  WebSocketClient silent(server_->Port());  // connects and says nothing
  WebSocketClient half_head(server_->Port());
  // The blank line that ends a request head is left out, so the server goes on waiting for the
  // rest.
  half_head.SendRaw("GET /json HTTP/1.1\r\nHost: " + host_ + "\r\n");
  WebSocketClient half_frame(server_->Port());
  const int32_t half_frame_id = Upgraded(half_frame);
  // Five bytes are the two header bytes and three of the four mask bytes, so the frame has begun
  // but even its header is incomplete.
  half_frame.SendRaw(WebSocketClient::MaskedFrame(TWebSocketOpcode::kText, "never whole").substr(0, 5));
  // The 10 seconds are only an upper bound for a slow machine; the server's limit is 200 ms.
  EXPECT_TRUE(silent.ClosedByServer(10000));
  EXPECT_TRUE(half_head.ClosedByServer(10000));
  EXPECT_TRUE(half_frame.ClosedByServer(10000));
  // One call is expected: `silent` and `half_head` never became sessions, and `quiet` is still
  // open.
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.disconnected.size() == 1; }));
  EXPECT_EQ(recorder_.Copy(recorder_.disconnected)[0], half_frame_id);

  // The quiet session has been quiet longer than the stalled frame was given: still served.
  quiet.SendText("still here");
  ASSERT_TRUE(recorder_.WaitFor([&] { return !recorder_.messages.empty(); }));
  EXPECT_EQ(recorder_.Copy(recorder_.messages)[0], std::make_pair(quiet_id, std::string("still here")));
}

TEST_F(DevToolsLimitsTest, MessagesBeyondTheLimitEndTheirConnection) {
  TDevToolsLimits limits;
  limits.max_message = 100;
  Start(limits);
  WebSocketClient within(server_->Port()), beyond(server_->Port());
  const int32_t within_id = Upgraded(within);
  Upgraded(beyond);
  // One byte over the limit ends the connection, while the 100 bytes sent below are still
  // accepted: the limit itself is allowed.
  beyond.SendRaw(WebSocketClient::MaskedFrame(TWebSocketOpcode::kText, std::string(101, 'x')));
  EXPECT_TRUE(beyond.ClosedByServer());
  within.SendText(std::string(100, 'y'));
  ASSERT_TRUE(recorder_.WaitFor([&] { return !recorder_.messages.empty(); }));
  EXPECT_EQ(recorder_.Copy(recorder_.messages)[0], std::make_pair(within_id, std::string(100, 'y')));
}

TEST_F(DevToolsLimitsTest, AConnectionThreadThatCannotBeMadeRefusesOnlyThatConnection) {
  std::atomic<int> starts{0};
  Start({}, [&](std::function<void()> body) {
    // The counter is read before it is raised: the first connection sees 0 and fails with the
    // error std::thread gives when the system has no thread left, the second sees 1 and gets its
    // thread.
    if (starts++ == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  });
  WebSocketClient refused(server_->Port());
  EXPECT_TRUE(refused.ClosedByServer());
  WebSocketClient next(server_->Port());
  EXPECT_TRUE(Served(next));
  // The failed start must not end the accept loop either.
  EXPECT_TRUE(server_->Listening());
}

TEST_F(DevToolsLimitsTest, AClientThatStopsReadingHoldsUpNoOtherConnection) {
  TDevToolsLimits limits;
  limits.send_timeout_ms = 600'000;  // the test ends the stalled write itself
  Start(limits);
  // Held by pointer so that the test can end this client while the write is under way. The guard
  // below is declared after the future and so runs first; the future of std::async waits for its
  // task when destroyed and would otherwise wait on the stalled write.
  auto slow = std::make_unique<WebSocketClient>(server_->Port());
  WebSocketClient fast(server_->Port());
  const int32_t slow_id = Upgraded(*slow);
  const int32_t fast_id = Upgraded(fast);
  // Far more than the socket buffers hold: the write stays under way while the client does
  // not read, once its first bytes have come.
  std::future<bool> stalled = std::async(std::launch::async, [&] {
    return server_->SendMessage(&recorder_.client_tag, slow_id, std::string(64 * 1024 * 1024, 's'));
  });
  // However the test ends, the slow client goes first (its end fails the write).
  const std::shared_ptr<void> end_slow(nullptr, [&](void*) { slow.reset(); });
  // The first bytes come once the frame of 64 MiB is made: a bound well above that time
  // under the sanitizers, there only so that a fault cannot hang the test.
  EXPECT_FALSE(slow->ReadSome(120'000).empty());

  WebSocketClient discovery(server_->Port());
  EXPECT_TRUE(Served(discovery));
  // Called while the other send is blocked in its write: a lock shared between sessions and held
  // during that write would stop this call too.
  EXPECT_TRUE(server_->SendMessage(&recorder_.client_tag, fast_id, "hello"));
  const std::optional<ReceivedFrame> frame = fast.ReadFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload, "hello");
  // A wait of zero only asks for the state. It confirms that the answers above came during the
  // stall and not after it.
  EXPECT_EQ(stalled.wait_for(std::chrono::seconds(0)), std::future_status::timeout);  // still under way

  slow.reset();
  // The closed client makes the pending write fail, and SendMessage reports that as false.
  EXPECT_FALSE(stalled.get());
}

TEST_F(DevToolsLimitsTest, AClientThatStopsReadingIsDroppedAfterTheSendTimeOut) {
  TDevToolsLimits limits;
  limits.send_timeout_ms = 300;
  Start(limits);
  WebSocketClient slow(server_->Port());
  const int32_t slow_id = Upgraded(slow);
  std::future<bool> sent = std::async(std::launch::async, [&] {
    return server_->SendMessage(&recorder_.client_tag, slow_id, std::string(64 * 1024 * 1024, 's'));
  });
  // The bound is far above the 300 ms limit. If it is reached, closing the client makes the write
  // fail, so that the get() below returns instead of hanging the test.
  if (sent.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the write to a client that does not read never ended";
    slow.Close();
  }
  EXPECT_FALSE(sent.get());
  EXPECT_TRUE(slow.ClosedByServer());
  // A session that the server drops itself is reported to the disconnect handler like one the
  // client ended.
  ASSERT_TRUE(recorder_.WaitFor([&] { return recorder_.disconnected.size() == 1; }));
  EXPECT_EQ(recorder_.Copy(recorder_.disconnected)[0], slow_id);
  // The id is no longer valid after the drop, so a later send is turned down at once.
  EXPECT_FALSE(server_->SendMessage(&recorder_.client_tag, slow_id, "gone"));
}

TEST(DevToolsServerPort, TakenPortRaises) {
  TWebSocketServer first("v", 0);
  first.Listen();
  // Making the server with a taken port is allowed; the port is claimed, and the error raised,
  // only in Listen.
  TWebSocketServer second("v", first.Port());
  EXPECT_THROW(second.Listen(), ESocketError);
}

}  // namespace
}  // namespace velmoran::test
