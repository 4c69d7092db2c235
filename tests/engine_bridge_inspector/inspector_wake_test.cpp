// A debugger message from a front end on another thread wakes the isolate's thread that
// waits between pumps, so that the message is answered at once; the wait after it sleeps again.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"

namespace velmoran::test {
namespace {

constexpr int32_t kLostWakeMs = 60000;

void Collect(int32_t, const char16_t* text, int32_t length, void* data) {
  static_cast<std::vector<std::string>*>(data)->push_back(Narrow(std::u16string(text, static_cast<size_t>(length))));
}

bool Answered(const std::vector<std::string>& seen, const std::string& id) {
  for (const std::string& text : seen)
    if (text.find("\"id\":" + id + ",") != std::string::npos) return true;
  return false;
}

using InspectorWakeTest = ContextTest;

TEST_F(InspectorWakeTest, AFrontEndsMessageWakesTheWaitBetweenPumps) {
  std::vector<std::string> seen;
  V8InspectorClient client = v8_debugger_new(isolate_, context_, &Collect, &seen);
  ASSERT_NE(client, nullptr);
  v8_debugger_session_new(client, 1);
  Pump();
  Pump();
  std::thread front([client] {
    const std::u16string text = u"{\"id\":7,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"6*7\"}}";
    v8_debugger_on_front_message(client, 1, text.c_str(), static_cast<int32_t>(text.size()));
  });
  int rounds = 0;
  while (!Answered(seen, "7") && rounds < 5) {
    ++rounds;
    EXPECT_EQ(v8_wait_for_events(isolate_, -1, kLostWakeMs), 1);
    Pump();
  }
  front.join();
  EXPECT_TRUE(Answered(seen, "7"));
  // The message was taken off the loop: nothing wakes the next wait before its time-out.
  Pump();
  EXPECT_EQ(v8_wait_for_events(isolate_, -1, 10), 0);
  v8_debugger_free(isolate_, context_, client);
}

}  // namespace
}  // namespace velmoran::test
