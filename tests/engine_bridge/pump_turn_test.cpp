// A pass of the pump makes one turn of the event loop when nothing ran after the turn
// registered its I/O, and a second turn otherwise: I/O that a callback started after the
// registration is still watched by the wait that follows. Work queued in a turn's callbacks
// (promise continuations, ticks) runs within the pump, in Node.js's order. A new space that a
// script's start left nearly full is collected when it is full, not by a pump that follows.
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

TEST_F(PumpTurnTest, ANearlyFullNewSpaceIsCollectedWhenFullNotByTheNextPump) {
  // Objects kept through collections grow the new space; a full collection then frees them
  // (no marking of the old generation is left to finish in the pumps), and garbage fills the
  // new space to 90%: past the 80% at which the engine would queue a collection task, and
  // over more than the allocation step at which it looks. A collection in the pumps would
  // leave it nearly empty.
  ASSERT_EQ(EvalText(u"globalThis.young = () => {"
                     u" const s = require('v8').getHeapSpaceStatistics().find((x) => x.space_name === 'new_space');"
                     u" return { used: s.space_used_size, capacity: s.space_used_size + s.space_available_size }; };"
                     u" let keep = [];"
                     u" for (let i = 0; i < 4000 && young().capacity < 16e6; ++i)"
                     u"   for (let j = 0; j < 1000; ++j) keep.push([i, j]);"
                     u" keep = null;"
                     u" gc();"
                     u" for (let y = young(); y.used < 0.9 * y.capacity; y = young())"
                     u"   for (let i = 0; i < 100; ++i) new Array(16);"
                     u" 'filled'"),
            "filled");
  for (int round = 0; round < 3; ++round) {
    Pump();
    v8_wait_for_events(isolate_, -1, 10);
  }
  EXPECT_EQ(EvalText(u"String(young().used >= 0.8 * young().capacity)"), "true");
}

}  // namespace
}  // namespace velmoran::test
