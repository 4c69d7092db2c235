// The order of the asynchronous calls on one object: a call on a busy object begins from the
// main thread's queue once the one before it has left; other objects and calls without an
// object begin at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/binding/async/async_order.h"
#include "platform/main_thread_queue.h"
#include "support/binding_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

class AsyncOrderTest : public BindingTest {};

TEST_F(AsyncOrderTest, ACallOnABusyObjectBeginsAfterTheOneBeforeLeft) {
  int object = 0, other = 0;
  std::vector<std::string> begun;
  auto begin = [&](const char* name) { return [&begun, name] { begun.push_back(name); }; };
  TAsyncOrder::Enter(&object, begin("first"));
  TAsyncOrder::Enter(&object, begin("second"));
  TAsyncOrder::Enter(&object, begin("third"));
  TAsyncOrder::Enter(&other, begin("other"));
  TAsyncOrder::Enter(nullptr, begin("none"));
  EXPECT_EQ(begun, (std::vector<std::string>{"first", "other", "none"}));
  EXPECT_EQ(TAsyncOrder::Pending(&object), 3u);

  // Leaving queues the next one: it begins when the main thread drains, never inside Leave.
  TAsyncOrder::Leave(&object);
  EXPECT_EQ(begun.size(), 3u);
  MainThreadQueue::Drain();
  EXPECT_EQ(begun.back(), "second");
  TAsyncOrder::Leave(&object);
  MainThreadQueue::Drain();
  EXPECT_EQ(begun.back(), "third");
  TAsyncOrder::Leave(&object);
  TAsyncOrder::Leave(&other);
  MainThreadQueue::Drain();
  EXPECT_EQ(begun, (std::vector<std::string>{"first", "other", "none", "second", "third"}));
  EXPECT_EQ(TAsyncOrder::Pending(&object), 0u);
  EXPECT_EQ(TAsyncOrder::Pending(&other), 0u);
}
