// The debugger of a context, end to end: a DevTools front end (a websocket client with its
// own reader thread) discovers the target, connects and debugs scripts of the context while
// the test's main thread pumps.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/binding/debugger/v8_debugger.h"
#include "platform/main_thread_queue.h"
#include "support/binding_fixture.h"
#include "client/binding/websocket_client.h"

namespace velmoran::test {
namespace {

// A front end: the handshake on construction, then a thread that keeps every frame. With
// resume_on_pause it answers each "Debugger.paused" with "Debugger.resume" at once.
class FrontEnd {
public:
  explicit FrontEnd(uint16_t port, bool resume_on_pause = false)
      : _client(port), _resume_on_pause(resume_on_pause) {
    _head = _client.Upgrade("127.0.0.1:" + std::to_string(port), "/" + Tv8Debugger::Server()->TargetId());
    _reader = std::thread([this] { Read(); });
  }
  ~FrontEnd() {
    _client.Close();
    _reader.join();
  }
  const std::string& Head() const { return _head; }
  void Send(const std::string& text) {
    std::lock_guard lock(_write_mutex);
    _client.SendText(text);
  }
  bool Has(const std::string& part) {
    std::lock_guard lock(_mutex);
    for (const std::string& f : _frames)
      if (f.find(part) != std::string::npos) return true;
    return false;
  }
  int32_t Count(const std::string& part) {
    std::lock_guard lock(_mutex);
    int32_t n = 0;
    for (const std::string& f : _frames) n += f.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  bool Ended() const { return _ended; }
  // The status of the server's close frame (0: none came).
  uint16_t CloseStatus() const { return fCloseStatus; }

private:
  void Read() {
    while (std::optional<ReceivedFrame> frame = _client.ReadFrame(60000)) {
      if ((frame->first & 0x0F) == static_cast<uint8_t>(TWebSocketOpcode::kClose) && frame->payload.size() >= 2)
        fCloseStatus = static_cast<uint16_t>((static_cast<uint8_t>(frame->payload[0]) << 8) |
                                              static_cast<uint8_t>(frame->payload[1]));
      // Kept before the answer, so that the script's return finds the pause recorded.
      {
        std::lock_guard lock(_mutex);
        _frames.push_back(frame->payload);
      }
      if (_resume_on_pause && frame->payload.find("\"Debugger.paused\"") != std::string::npos)
        Send("{\"id\":900,\"method\":\"Debugger.resume\"}");
    }
    _ended = true;
  }

  WebSocketClient _client;
  bool _resume_on_pause;
  std::string _head;
  std::mutex _mutex, _write_mutex;
  std::vector<std::string> _frames;
  std::atomic<bool> _ended{false};
  std::atomic<uint16_t> fCloseStatus{0};
  std::thread _reader;
};

class DebuggerTest : public BindingTest {
protected:
  void SetUp() override {
    fOptions.port = 0;  // a free port; the server is made once per process
    fOptions.exitHandler = [this](int32_t exit_code) {
      if (fOnExit) fOnExit(exit_code);
    };
    BindingTest::SetUp();
    debugger_ = context_->DebuggerStart(0, fOptions);
    ASSERT_NE(Tv8Debugger::Server(), nullptr);
    ASSERT_TRUE(Tv8Debugger::Server()->Listening());
    port_ = Tv8Debugger::Server()->Port();
  }
  void TearDown() override {
    BindingTest::TearDown();
    fOnExit = nullptr;
  }
  // Pumps until the front end has a frame with the part.
  bool Await(FrontEnd& front, const std::string& part) {
    PumpUntil([&] { return front.Has(part); });
    return front.Has(part);
  }
  int32_t Reports(const std::string& message) {
    int32_t n = 0;
    for (const SeenError& e : errors_) n += e.message == message && e.kind == 0 ? 1 : 0;
    return n;
  }

  // What the fixture's debuggers are made with; "#Debugger.terminate" calls fOnExit.
  TDebuggerOptions fOptions;
  std::function<void(int32_t)> fOnExit;
  Tv8Debugger* debugger_ = nullptr;
  uint16_t port_ = 0;
};

TEST_F(DebuggerTest, EvaluationAndABreakpointByUrlThatPausesAndResumes) {
  FrontEnd front(port_, true);
  EXPECT_NE(front.Head().find("101 Switching Protocols"), std::string::npos);
  PumpUntil([&] { return debugger_->SessionCount() == 1; });
  front.Send("{\"id\":1,\"method\":\"Runtime.enable\"}");
  ASSERT_TRUE(Await(front, "\"id\":1,"));
  front.Send("{\"id\":2,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"1+1\"}}");
  ASSERT_TRUE(Await(front, "\"id\":2,"));
  EXPECT_TRUE(front.Has("\"type\":\"number\",\"value\":2"));

  front.Send("{\"id\":3,\"method\":\"Debugger.enable\"}");
  ASSERT_TRUE(Await(front, "\"id\":3,"));
  front.Send(
      "{\"id\":4,\"method\":\"Debugger.setBreakpointByUrl\",\"params\":{\"lineNumber\":1,\"urlRegex\":\"stops\\\\.js$\"}}");
  ASSERT_TRUE(Await(front, "\"id\":4,"));
  const std::string path = WriteFile("stops.js", "");
  EXPECT_EQ(EvalText("let a = 20;\nlet b = a + 1;\nString(b * 2)", path), "42");
  EXPECT_EQ(front.Count("\"Debugger.paused\""), 1);
  EXPECT_TRUE(front.Has("\"hitBreakpoints\":[\"")) << "the pause came from the breakpoint";
  ASSERT_TRUE(Await(front, "\"Debugger.resumed\""));
}

TEST_F(DebuggerTest, WaitForDebuggerClientEndsWhenTheFrontEndAsksToRun) {
  std::unique_ptr<FrontEnd> front;
  std::atomic<bool> queued_work_ran{false};
  std::thread connecting([&] {
    // Work handed to the main thread while it waits runs in the wait.
    MainThreadQueue::Queue([&] { queued_work_ran = true; });
    front = std::make_unique<FrontEnd>(port_);
    front->Send("{\"id\":1,\"method\":\"Runtime.enable\"}");
    front->Send("{\"id\":2,\"method\":\"Runtime.runIfWaitingForDebugger\"}");
  });
  EXPECT_TRUE(debugger_->WaitForDebuggerClient());
  EXPECT_FALSE(debugger_->WaitingForDebuggerClient());
  connecting.join();
  EXPECT_TRUE(queued_work_ran);
  EXPECT_TRUE(Await(*front, "\"id\":2,"));
}

// A front end that attached before the program waits and asks the script to run during the
// wait: the end of the debugger closes its session with "going away".
TEST_F(DebuggerTest, AFrontEndThatAttachedBeforeTheWaitIsClosedWithGoingAway) {
  FrontEnd front(port_);
  front.Send("{\"id\":1,\"method\":\"Runtime.enable\"}");
  ASSERT_TRUE(Await(front, "\"id\":1,"));
  std::thread asking([&] {
    while (!debugger_->WaitingForDebuggerClient()) std::this_thread::yield();
    front.Send("{\"id\":2,\"method\":\"Runtime.runIfWaitingForDebugger\"}");
  });
  EXPECT_TRUE(debugger_->WaitForDebuggerClient());
  asking.join();
  context_->DebuggerStop();
  PumpUntil([&] { return front.Ended(); });
  EXPECT_EQ(front.CloseStatus(), kWebSocketGoingAway);
}

TEST_F(DebuggerTest, WaitForDebuggerClientStopReleasesTheWait) {
  std::thread watchdog([&] {
    while (!debugger_->WaitingForDebuggerClient()) std::this_thread::yield();
    debugger_->WaitForDebuggerClientStop();
  });
  EXPECT_FALSE(debugger_->WaitForDebuggerClient());
  watchdog.join();
}

TEST_F(DebuggerTest, ClosingTheLastClientReportsTheDisconnectionOnce) {
  {
    WebSocketClient discovery(port_);
    EXPECT_EQ(discovery.Get("/json", "localhost:" + std::to_string(port_)).rfind("HTTP/1.0 200 OK", 0), 0u);
  }
  auto first = std::make_unique<FrontEnd>(port_);
  auto second = std::make_unique<FrontEnd>(port_);
  PumpUntil([&] { return debugger_->SessionCount() == 2; });
  ASSERT_EQ(debugger_->SessionCount(), 2);
  first.reset();
  PumpUntil([&] { return debugger_->SessionCount() == 1; });
  for (int i = 0; i < 20; ++i) Pump();
  EXPECT_EQ(Reports("Debugger client diconnected."), 0);
  second.reset();
  PumpUntil([&] { return Reports("Debugger client diconnected.") > 0; });
  for (int i = 0; i < 20; ++i) Pump();
  EXPECT_EQ(Reports("Debugger client diconnected."), 1);
  EXPECT_EQ(debugger_->SessionCount(), 0);
}

TEST_F(DebuggerTest, TheDebuggerOfAnotherContextTakesOverFromTheFirst) {
  FrontEnd first(port_);
  first.Send("{\"id\":1,\"method\":\"Runtime.enable\"}");
  ASSERT_TRUE(Await(first, "\"id\":1,"));
  // Starting it stops the current debugger: its inspector is freed, its front end let go.
  auto other = std::make_unique<Tv8Context>(BindingProcess::engine, false, nullptr, root_);
  other->DebuggerStart(0, fOptions);
  PumpUntil([&] { return first.Ended(); });
  EXPECT_TRUE(first.Ended());
  FrontEnd second(Tv8Debugger::Server()->Port());
  second.Send("{\"id\":5,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"2+3\"}}");
  ASSERT_TRUE(Await(second, "\"id\":5,"));
  EXPECT_TRUE(second.Has("\"value\":5"));
  other.reset();
}

TEST_F(DebuggerTest, TerminateEndsTheProgramThroughTheExitHandlerWithCodeZero) {
  std::atomic<int32_t> code{-1};
  fOnExit = [&](int32_t exit_code) { code = exit_code; };
  FrontEnd front(port_);
  front.Send("#Debugger.terminate");
  PumpUntil([&] { return code != -1; });
  EXPECT_EQ(code, v8bridge::kV8DebuggerTerminatedExitCode);
  EXPECT_EQ(code, 0);
}

TEST_F(DebuggerTest, StopEndsTheServerAndItsConnections) {
  FrontEnd front(port_);
  PumpUntil([&] { return debugger_->SessionCount() == 1; });
  context_->DebuggerStop();
  EXPECT_FALSE(context_->IsDebugging());
  EXPECT_FALSE(Tv8Debugger::Server()->Listening());
  PumpUntil([&] { return front.Ended(); });
  EXPECT_TRUE(front.Ended());
}

}  // namespace
}  // namespace velmoran::test
