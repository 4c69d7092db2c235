// A pass of the pump makes one turn of the event loop when nothing ran after the turn
// registered its I/O, and a second turn otherwise: I/O that a callback started after the
// registration is still watched by the wait that follows. Work queued in a turn's callbacks
// (promise continuations, ticks) runs within the pump, in Node.js's order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "engine_fixture.h"
#include "support/late_answer_peer.h"

namespace velmoran::test {
namespace {

// Longer than any of the events below: a wait this long with no event means nothing is left.
constexpr int32_t kNothingLeftMs = 2000;

std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

using PumpTurnTest = ContextTest;

TEST_F(PumpTurnTest, AConnectionMadeInAnyPhaseOfATurnWakesTheWait) {
  const struct {
    const char* name;
    const char* schedule;  // runs `connect` in a phase of a later turn
  } cases[] = {
      {"by a timer, before the turn registers its I/O", "setTimeout(connect, 10)"},
      {"by an immediate, after the turn registered its I/O", "setImmediate(connect)"},
      {"by a promise continuation of an immediate", "setImmediate(() => Promise.resolve().then(connect))"},
      {"by a file read's callback, in the turn's I/O phase", "require('fs').readFile('/proc/self/stat', connect)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the client's own socket can wake the script's wait.
    velmoran::testing::LateAnswerPeer answer{std::chrono::milliseconds(100)};
    ASSERT_NE(answer.Port(), 0);
    const std::string start = "globalThis.woke = false; globalThis.connect = () => {"
                              " const socket = require('net').connect(" +
                              std::to_string(answer.Port()) +
                              ", '127.0.0.1');"
                              " socket.on('data', () => { globalThis.woke = true; socket.destroy(); });"
                              " socket.on('error', () => {}); }; " +
                              c.schedule + "; 'started'";
    ASSERT_EQ(EvalText(Utf16(start)), "started");
    // A connection the wait did not watch would leave it to the time-out, and the loop would
    // end before the answer came.
    const int waits = PumpAndWaitUntilIdle(kNothingLeftMs);
    EXPECT_EQ(EvalText(u"String(globalThis.woke)"), "true");
    EXPECT_LE(waits, 10);
  }
}

TEST_F(PumpTurnTest, WorkQueuedByATurnsCallbacksRunsWithinThePumpInNodesOrder) {
  const struct {
    const char* name;
    const char16_t* schedule;  // runs `queue` from a callback of a later turn
  } cases[] = {
      {"a timer's", u"setTimeout(queue, 10)"},
      {"an immediate's", u"setImmediate(queue)"},
      {"a file read's", u"require('fs').readFile('/proc/self/stat', queue)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(EvalText(u"globalThis.order = []; globalThis.queue = () => {"
                       u" Promise.resolve().then(() => { process.nextTick(() => order.push('tick')); order.push('micro'); });"
                       u" process.nextTick(() => order.push('first tick')); order.push('callback'); }; " +
                       std::u16string(c.schedule) + u"; 'started'"),
              "started");
    for (int waits = 0; waits < 20 && EvalText(u"String(order.length)") != "4"; ++waits) {
      Pump();
      v8_wait_for_events(isolate_, -1, kNothingLeftMs);
    }
    EXPECT_EQ(EvalText(u"order.join()"), "callback,first tick,micro,tick");
  }
}

}  // namespace
}  // namespace velmoran::test
