// The requests that the debugger answers itself: Node.js's own domains, which clients made
// for Node.js enable first and wait for.
#include "client/binding/debugger/devtools_local_answers.h"

#include <gtest/gtest.h>

namespace velmoran {
namespace {

TEST(DevToolsLocalAnswers, NodesDomainsAreEnabledWithTheEmptyResult) {
  const struct {
    const char* message;
    const char* answer;  // nullptr: for the inspector
  } cases[] = {
      {R"({"id":3,"method":"NodeRuntime.enable"})", R"({"id":3,"result":{}})"},
      {R"({"method":"NodeWorker.enable","id":17,"params":{"waitForDebuggerOnStart":false}})", R"({"id":17,"result":{}})"},
      {R"({"id":4,"method":"Runtime.enable"})", nullptr},
      {R"({"id":5,"method":"NodeRuntime.notifyWhenWaitingForDisconnect","params":{"enabled":true}})", nullptr},
      {R"({"method":"NodeRuntime.enable"})", nullptr},
      {R"({"id":"6","method":"NodeRuntime.enable"})", nullptr},
      {R"({"id":7,"method":"NodeRuntime.enable")", nullptr},
      {R"(["NodeRuntime.enable"])", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::optional<std::string> answer = LocalDevToolsAnswer(c.message);
    if (c.answer) {
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(*answer, c.answer);
    } else {
      EXPECT_FALSE(answer.has_value());
    }
  }
}

}  // namespace
}  // namespace velmoran
