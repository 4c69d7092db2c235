// The main thread's wake descriptor: work handed to the main thread from another thread, and
// a signal, wake a main thread that blocks on it, so that it drains at once.
#include "platform/main_thread_wake.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/main_thread_queue.h"
#include "support/main_thread_reset.h"

using namespace velmoran;

namespace {

// Long enough that only a lost wake reaches it; a wake that works returns at once.
constexpr int kLostWakeMs = 60000;

void WakeFromHandler(int) { WakeMainThread(); }

class MainThreadWakeTest : public ::testing::Test {
protected:
  void SetUp() override {
    MainThreadQueue::SetMainThread();
    MainThreadWakeDescriptor();
    MainThreadQueue::Drain();
    ClearMainThreadWake();
  }
  void TearDown() override {
    while (MainThreadQueue::PendingCount() > 0) MainThreadQueue::Drain();
    ClearMainThreadWake();
    velmoran::testing::ResetMainThread();
  }
};

TEST_F(MainThreadWakeTest, WorkHandedOverFromAnotherThreadWakesTheWaitAndRunsAtOnce) {
  const struct {
    const char* name;
    std::function<void(std::atomic<int>&)> handOver;  // runs on another thread
  } cases[] = {
      {"queued", [](std::atomic<int>& ran) { MainThreadQueue::Queue([&ran] { ++ran; }); }},
      {"synchronised", [](std::atomic<int>& ran) { MainThreadQueue::Synchronize([&ran] { ++ran; }); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> ran{0};
    std::thread other([&] { c.handOver(ran); });
    // The main thread's loop: block on the descriptor, then drain what woke it. A wake left
    // readable by an earlier clear may end one round before the work arrives: the loop waits
    // again, as the program's does.
    bool woke = true;
    while (woke && ran.load() == 0) {
      woke = AwaitMainThreadWake(kLostWakeMs);
      ClearMainThreadWake();
      MainThreadQueue::Drain();
    }
    MainThreadQueue::Drain();  // a synchronised hand-over whose wake was lost still ends
    other.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(ran.load(), 1);
  }
}

TEST_F(MainThreadWakeTest, ClearingLeavesItUnreadableUntilTheNextWake) {
  EXPECT_FALSE(AwaitMainThreadWake(0));
  WakeMainThread();
  WakeMainThread();
  EXPECT_TRUE(AwaitMainThreadWake(0));
  ClearMainThreadWake();
  EXPECT_FALSE(AwaitMainThreadWake(0));
}

// Most rounds of a waiting loop are woken by something else: a clear with no wake since the
// last one reads nothing, and the next wake is still seen.
TEST_F(MainThreadWakeTest, AClearWithoutAWakeLeavesTheNextWakeReadable) {
  ClearMainThreadWake();
  ClearMainThreadWake();
  EXPECT_FALSE(AwaitMainThreadWake(0));
  std::thread other([] { WakeMainThread(); });
  other.join();
  EXPECT_TRUE(AwaitMainThreadWake(kLostWakeMs));
  ClearMainThreadWake();
  EXPECT_FALSE(AwaitMainThreadWake(0));
}

TEST_F(MainThreadWakeTest, ASignalHandlerWakesTheWait) {
  struct sigaction action = {}, previous = {};
  action.sa_handler = &WakeFromHandler;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR2, &action, &previous), 0);
  std::thread other([] { ::kill(::getpid(), SIGUSR2); });
  other.join();
  EXPECT_TRUE(AwaitMainThreadWake(kLostWakeMs));
  ::sigaction(SIGUSR2, &previous, nullptr);
}

}  // namespace
