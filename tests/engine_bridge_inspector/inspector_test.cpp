// The inspector of a context: sessions connected through the queue, protocol messages
// answered through the host's callback, the pause loop, the wait for a debugger client
// (also released and woken from other threads), the terminate message, the closing notice
// and the rule that only the newest client works.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"

namespace velmoran::test {
namespace {

// What the host's message callback saw; filled on the isolate's thread.
struct Front {
  struct Seen {
    int32_t session;
    std::string text;
  };
  std::vector<Seen> seen;
  V8InspectorClient client = nullptr;
  bool resume_on_pause = false;
  int32_t pauses = 0;

  bool Has(int32_t session, const std::string& part) const {
    for (const Seen& s : seen)
      if (s.session == session && s.text.find(part) != std::string::npos) return true;
    return false;
  }
};

void OnMessage(int32_t session, const char16_t* text, int32_t length, void* data) {
  auto* front = static_cast<Front*>(data);
  front->seen.push_back({session, Narrow(std::u16string(text, static_cast<size_t>(length)))});
  if (front->seen.back().text.find("\"Debugger.paused\"") != std::string::npos) {
    front->pauses++;
    if (front->resume_on_pause) {
      const std::u16string resume = u"{\"id\":99,\"method\":\"Debugger.resume\"}";
      v8_debugger_on_front_message(front->client, session, resume.c_str(), static_cast<int32_t>(resume.size()));
    }
  }
}

void Send(V8InspectorClient client, int32_t session, const std::u16string& text) {
  v8_debugger_on_front_message(client, session, text.c_str(), static_cast<int32_t>(text.size()));
}

class InspectorTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    front_.client = v8_debugger_new(isolate_, context_, &OnMessage, &front_);
    ASSERT_NE(front_.client, nullptr);
  }
  void TearDown() override {
    if (front_.client) v8_debugger_free(isolate_, context_, front_.client);
    ContextTest::TearDown();
  }
  void Connect(int32_t session) {
    v8_debugger_session_new(front_.client, session);
    Send(front_.client, session, u"{\"id\":1,\"method\":\"Runtime.enable\"}");
    PumpUntil([&] { return front_.Has(session, "\"id\":1,"); });
    ASSERT_TRUE(front_.Has(session, "\"id\":1,"));
  }
  // Frees the client; answers the sessions that got the closing notice (an empty message),
  // in order, and keeps what the callback saw meanwhile in front_.seen.
  std::vector<int32_t> FreeAndTakeClosingNotices() {
    front_.seen.clear();
    v8_debugger_free(isolate_, context_, front_.client);
    front_.client = nullptr;
    std::vector<int32_t> sessions;
    for (const Front::Seen& s : front_.seen)
      if (s.text.empty()) sessions.push_back(s.session);
    return sessions;
  }

  Front front_;
};

TEST_F(InspectorTest, SessionAnswersEvaluationThroughTheCallbackWithItsId) {
  Connect(3);
  Send(front_.client, 3, u"{\"id\":2,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"1+1\"}}");
  PumpUntil([&] { return front_.Has(3, "\"id\":2,"); });
  EXPECT_TRUE(front_.Has(3, "\"value\":2")) << (front_.seen.empty() ? "" : front_.seen.back().text);
}

// A console method bound to the library's helper reaches both consoles, and the message's
// top frame is the caller's line, not a wrapper's.
TEST_F(InspectorTest, TheConsoleHelperLeavesTheCallersFrameOnTop) {
  Connect(1);
  ASSERT_TRUE(Eval(u"globalThis.helper = globalThis[Symbol.for('velmoran.console.call')];\n"
                   u"globalThis.seen = [];\n"
                   u"globalThis.both = helper.bind(console, require('inspector').console.log,\n"
                   u"                            (...a) => { seen.push(a.join(' ')); return 7; });",
                   nullptr));
  EXPECT_EQ(EvalText(u"const answer = both('from', 'the caller');\nString(answer) + ' ' + seen.join()",
                     u"/apps/caller.js"),
            "7 from the caller");
  PumpUntil([&] { return front_.Has(1, "Runtime.consoleAPICalled"); });
  const Front::Seen* called = nullptr;
  for (const Front::Seen& s : front_.seen)
    if (s.text.find("Runtime.consoleAPICalled") != std::string::npos) called = &s;
  ASSERT_NE(called, nullptr);
  const size_t frames = called->text.find("\"callFrames\":[");
  ASSERT_NE(frames, std::string::npos) << called->text;
  EXPECT_EQ(called->text.find("\"url\":\"/apps/caller.js\"", frames),
            called->text.find("\"url\":", frames)) << called->text;
  EXPECT_NE(called->text.find("\"lineNumber\":0", frames), std::string::npos) << called->text;
  EXPECT_NE(called->text.find("\"value\":\"the caller\""), std::string::npos) << called->text;
  // An error of the script console's own method is the call's.
  EXPECT_EQ(EvalText(u"try { helper.bind(console, null, () => { throw new Error('own'); })(); 'none' }"
                     u" catch (e) { e.message }"),
            "own");
}

TEST_F(InspectorTest, MessageForAnIdWithoutSessionIsDropped) {
  Connect(1);
  Send(front_.client, 2, u"{\"id\":5,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"1\"}}");
  Send(front_.client, 1, u"{\"id\":6,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"1\"}}");
  PumpUntil([&] { return front_.Has(1, "\"id\":6,"); });
  EXPECT_TRUE(front_.Has(1, "\"id\":6,"));
  EXPECT_FALSE(front_.Has(2, "\"id\":5,"));
  EXPECT_FALSE(front_.Has(1, "\"id\":5,"));
}

TEST_F(InspectorTest, DebuggerStatementPausesAndTheQueuedResumeContinues) {
  Connect(1);
  Send(front_.client, 1, u"{\"id\":2,\"method\":\"Debugger.enable\"}");
  PumpUntil([&] { return front_.Has(1, "\"id\":2,"); });
  front_.resume_on_pause = true;
  EXPECT_EQ(EvalText(u"let v = 20; debugger; String(v + 1)"), "21");
  EXPECT_EQ(front_.pauses, 1);
  EXPECT_TRUE(front_.Has(1, "\"Debugger.resumed\""));
}

TEST_F(InspectorTest, DebugBreakPausesOnlyWithASession) {
  front_.resume_on_pause = true;
  EXPECT_EQ(EvalText(u"debugBreak(); '5'"), "5");
  EXPECT_TRUE(front_.seen.empty());
  Connect(1);
  Send(front_.client, 1, u"{\"id\":2,\"method\":\"Debugger.enable\"}");
  PumpUntil([&] { return front_.Has(1, "\"id\":2,"); });
  EXPECT_EQ(EvalText(u"DebugBreak(); '6'"), "6");
  EXPECT_EQ(front_.pauses, 1);
}

TEST_F(InspectorTest, FreeingWithAConnectedSessionSendsOneEmptyMessagePerChannel) {
  Connect(1);
  Connect(2);
  EXPECT_EQ(FreeAndTakeClosingNotices(), (std::vector<int32_t>{1, 2}));
  // The empty notice first; the engine's own notices of the context's end may follow.
  ASSERT_GE(front_.seen.size(), 2u);
  EXPECT_TRUE(front_.seen[0].text.empty());
}

TEST_F(InspectorTest, AfterANewerClientTheFirstProcessesNothing) {
  Connect(1);
  Front second;
  second.client = v8_debugger_new(isolate_, context_, &OnMessage, &second);
  ASSERT_NE(second.client, nullptr);
  front_.seen.clear();
  Send(front_.client, 1, u"{\"id\":7,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"1\"}}");
  v8_debugger_session_new(second.client, 1);
  Send(second.client, 1, u"{\"id\":8,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"1\"}}");
  PumpUntil([&] { return second.Has(1, "\"id\":8,"); });
  EXPECT_TRUE(second.Has(1, "\"id\":8,"));
  EXPECT_TRUE(front_.seen.empty());
  v8_debugger_free(isolate_, context_, second.client);
}

TEST_F(InspectorTest, TerminateEndsThroughTheHostWithCodeZero) {
  static int32_t code = -1;
  code = -1;
  v8_debugger_set_terminate(front_.client, [](int32_t exit_code, void*) { code = exit_code; }, nullptr);
  Send(front_.client, -1, u"#Debugger.terminate");
  PumpUntil([&] { return code != -1; });
  EXPECT_EQ(code, kV8DebuggerTerminatedExitCode);
  EXPECT_EQ(code, 0);
}

TEST_F(InspectorTest, WaitReturnsOnceAFrontEndAsksTheScriptToRun) {
  std::thread front_end([&] {
    v8_debugger_session_new(front_.client, 1);
    Send(front_.client, 1, u"{\"id\":1,\"method\":\"Runtime.runIfWaitingForDebugger\"}");
  });
  EXPECT_EQ(v8_debugger_wait_for_debugger_client(front_.client, 1), 1);
  front_end.join();
  EXPECT_TRUE(front_.Has(1, "\"id\":1,"));
}

// A front end that asked the script to run before the program waits (its message drained by
// the pump) is not waited for again: the wait returns at once and the script breaks on its
// first statement. The session, connected before the wait, still gets the closing notice.
TEST_F(InspectorTest, ARequestToRunBeforeTheWaitCountsAndItsSessionIsClosedAtTheEnd) {
  Connect(1);
  Send(front_.client, 1, u"{\"id\":2,\"method\":\"Debugger.enable\"}");
  Send(front_.client, 1, u"{\"id\":3,\"method\":\"Runtime.runIfWaitingForDebugger\"}");
  PumpUntil([&] { return front_.Has(1, "\"id\":3,"); });
  ASSERT_TRUE(front_.Has(1, "\"id\":3,"));
  // Entered, as a debugging host keeps its context: the engine keeps the scheduled pause
  // only while the thread holds the isolate.
  v8_context_enter(isolate_, context_);
  EXPECT_EQ(v8_debugger_wait_for_debugger_client(front_.client, 1), 1);
  front_.resume_on_pause = true;
  EXPECT_EQ(EvalText(u"'ran'"), "ran");
  v8_context_leave(isolate_, context_);
  EXPECT_EQ(front_.pauses, 1);
  EXPECT_TRUE(front_.Has(1, "\"reason\":\"Break on start\"")) << front_.seen.back().text;
  EXPECT_EQ(FreeAndTakeClosingNotices(), std::vector<int32_t>{1});
}

// One of two sessions leaves: the other is still connected and gets the closing notice.
TEST_F(InspectorTest, ASessionLeftConnectedAfterAnotherLeftGetsTheClosingNotice) {
  Connect(1);
  Connect(2);
  v8_debugger_session_free(front_.client, 2);
  Send(front_.client, 1, u"{\"id\":4,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"1\"}}");
  PumpUntil([&] { return front_.Has(1, "\"id\":4,"); });
  const std::vector<int32_t> closed = FreeAndTakeClosingNotices();
  ASSERT_FALSE(closed.empty());
  EXPECT_EQ(closed.front(), 1);
}

TEST_F(InspectorTest, WaitReleasedFromAnotherThreadAnswersFalse) {
  std::thread watchdog([&] { v8_debugger_wait_for_debugger_client(front_.client, 0); });
  EXPECT_EQ(v8_debugger_wait_for_debugger_client(front_.client, 1), 0);
  watchdog.join();
}

TEST_F(InspectorTest, WaitRunsTheHostsWorkWhenWoken) {
  static std::atomic<int32_t> runs{0};
  runs = 0;
  v8_debugger_set_host_work(front_.client, [](void*) { runs++; }, nullptr);
  std::thread other([&] {
    v8_debugger_wake_host(front_.client);
    // The front end comes only after the host's work ran: the wait must have run it.
    while (runs.load() == 0) std::this_thread::yield();
    v8_debugger_session_new(front_.client, 1);
    Send(front_.client, 1, u"{\"id\":1,\"method\":\"Runtime.runIfWaitingForDebugger\"}");
  });
  EXPECT_EQ(v8_debugger_wait_for_debugger_client(front_.client, 1), 1);
  other.join();
  EXPECT_GE(runs.load(), 1);
}

TEST_F(InspectorTest, NullClientsAndTextsAreRefusedQuietly) {
  v8_debugger_session_new(nullptr, 1);
  v8_debugger_on_front_message(nullptr, 1, u"x", 1);
  v8_debugger_on_front_message(front_.client, 1, nullptr, 4);
  v8_debugger_on_front_message(front_.client, 1, u"x", -1);
  EXPECT_EQ(v8_debugger_wait_for_debugger_client(nullptr, 1), 0);
  v8_debugger_free(isolate_, context_, nullptr);
  Pump();
  EXPECT_TRUE(front_.seen.empty());
}

}  // namespace
}  // namespace velmoran::test
