/*
 * Checks that TThreadTimer counts its interval on a worker thread and runs its callback on the
 * main thread, a part the test's own thread plays. That thread runs queued ticks only while it
 * pumps or drains, so each test decides when a tick is delivered, and WaitUntil lets time pass
 * without delivering one. The count of running workers is shared by the whole process: SetUp
 * requires it to be 0, and TearDown pumps until it is 0 again before it resets the main thread.
 */
#include "communication/thread_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/main_thread_queue.h"
#include "support/main_thread_reset.h"

using namespace velmoran;

namespace {

using Clock = std::chrono::steady_clock;

class ThreadTimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    MainThreadQueue::SetMainThread();
    ASSERT_EQ(TThreadTimer::RunningWorkers(), 0);
  }
  void TearDown() override {
    // Workers of freed timers end on their own; drain so none waits for the main thread.
    EXPECT_TRUE(PumpUntil([] { return TThreadTimer::RunningWorkers() == 0; }));
    MainThreadQueue::Drain();
    velmoran::testing::ResetMainThread();
  }
  // Runs the main loop until `done` holds or a generous bound passes.
  template <class Pred>
  static bool PumpUntil(Pred done, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    auto end = Clock::now() + bound;
    while (!done()) {
      if (Clock::now() > end) return false;
      MainThreadQueue::CheckSynchronize(10);
    }
    return true;
  }
  // Runs the main loop for a while (used only to show that nothing happens).
  static void PumpFor(std::chrono::milliseconds span) {
    auto end = Clock::now() + span;
    while (Clock::now() < end) MainThreadQueue::CheckSynchronize(10);
  }
  // Waits without draining the main-thread queue.
  template <class Pred>
  static bool WaitUntil(Pred done, std::chrono::milliseconds bound) {
    auto end = Clock::now() + bound;
    while (!done()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

TEST_F(ThreadTimerTest, StartsAWorkerOnlyWhenEnabledWithAnInterval) {
  TThreadTimer timer;
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_EQ(timer.ThreadPriority(), TThreadPriority::tpIdle);

  timer.SetInterval(0);
  timer.SetEnabled(true);
  EXPECT_EQ(TThreadTimer::RunningWorkers(), 0);

  // The timer is still enabled, so a usable interval alone is enough to start the worker.
  timer.SetInterval(100);
  EXPECT_EQ(TThreadTimer::RunningWorkers(), 1);
  timer.SetInterval(0);  // asks the worker to end
  EXPECT_TRUE(WaitUntil([] { return TThreadTimer::RunningWorkers() == 0; }, std::chrono::seconds(5)));
}

TEST_F(ThreadTimerTest, TicksOnTheMainThreadWithTheTimer) {
  TThreadTimer timer;
  int ticks = 0;
  bool onMain = true;
  TThreadTimer* seen = nullptr;
  timer.SetOnTimer([&](TThreadTimer* t) {
    ++ticks;
    seen = t;
    // Once false it stays false, so a single tick on another thread is not hidden by later ones.
    onMain = onMain && MainThreadQueue::IsMainThread();
  });
  timer.SetInterval(100);
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(seen, &timer);
}

TEST_F(ThreadTimerTest, CountsTheIntervalInWholeSleeps) {
  TThreadTimer timer;
  uint32_t elapsedAtTick = 0;
  timer.SetOnTimer([&](TThreadTimer* t) {
    elapsedAtTick = t->IntervalElapsed();
    // Stops after the first tick, so no later one can overwrite the recorded count.
    t->SetEnabled(false);
  });
  timer.SetInterval(250);
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return elapsedAtTick != 0; }));
  // The worker sleeps 100 ms at a time: after two sleeps 200 is still below 250, so the tick comes
  // at 300.
  EXPECT_EQ(elapsedAtTick, 300u);
}

TEST_F(ThreadTimerTest, ACallbackThatDisablesItsTimerGetsNoFurtherTick) {
  TThreadTimer timer;
  int ticks = 0;
  timer.SetOnTimer([&](TThreadTimer* t) {
    ++ticks;
    t->SetEnabled(false);
  });
  timer.SetInterval(100);
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks == 1; }));
  EXPECT_FALSE(timer.Enabled());
  // Five intervals' worth of time in which a further tick would have shown.
  PumpFor(std::chrono::milliseconds(500));
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(TThreadTimer::RunningWorkers(), 0);
}

TEST_F(ThreadTimerTest, ACallbackMayFreeItsOwnTimer) {
  auto* timer = new TThreadTimer;
  int ticks = 0;
  timer->SetOnTimer([&](TThreadTimer* t) {
    ++ticks;
    // Comes last in the callback: the delete takes the timer that holds this callback, so nothing
    // captured may be used after it.
    delete t;
  });
  timer->SetInterval(100);
  timer->SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks == 1; }));
  PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(ticks, 1);
}

TEST_F(ThreadTimerTest, FreeingDuringTheSleepEndsTheWorkerWithoutACall) {
  std::atomic<int> ticks{0};
  auto timer = std::make_unique<TThreadTimer>();
  timer->SetOnTimer([&](TThreadTimer*) { ++ticks; });
  // 600 sleeps long, so the worker can end in time only if it looks for the freed timer between
  // sleeps.
  timer->SetInterval(60000);
  timer->SetEnabled(true);
  ASSERT_EQ(TThreadTimer::RunningWorkers(), 1);
  timer.reset();
  // One sleep is 100 ms; the bound is generous. The main thread does not drain meanwhile:
  // the worker ends without its help.
  EXPECT_TRUE(WaitUntil([] { return TThreadTimer::RunningWorkers() == 0; }, std::chrono::seconds(1)));
  // Would deliver a tick queued by mistake, which gives the 0 below its meaning.
  MainThreadQueue::Drain();
  EXPECT_EQ(ticks.load(), 0);
}

TEST_F(ThreadTimerTest, AQueuedTickOfAFreedTimerDoesNothing) {
  int ticks = 0;
  auto timer = std::make_unique<TThreadTimer>();
  timer->SetOnTimer([&](TThreadTimer*) { ++ticks; });
  timer->SetInterval(100);
  timer->SetEnabled(true);
  // The worker hands its tick over and waits; the main thread has not run it yet.
  ASSERT_TRUE(WaitUntil([] { return MainThreadQueue::PendingCount() == 1; }, std::chrono::seconds(10)));
  // Freed between queueing and running: the queued call is still there for Drain and must notice
  // that its timer is gone.
  timer.reset();
  MainThreadQueue::Drain();
  EXPECT_EQ(ticks, 0);
}

TEST_F(ThreadTimerTest, AFailingCallbackDoesNotStopTheTimer) {
  TThreadTimer timer;
  int ticks = 0;
  timer.SetOnTimer([&](TThreadTimer*) {
    // Only the first tick throws. The second shows that the worker went on, and that the exception
    // did not escape through the pumping loop.
    if (++ticks == 1) throw std::runtime_error("tick failed");
  });
  timer.SetInterval(100);
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 2; }));
}

TEST_F(ThreadTimerTest, CanBeEnabledAgainAtOnce) {
  TThreadTimer timer;
  int ticks = 0;
  timer.SetOnTimer([&](TThreadTimer*) { ++ticks; });
  timer.SetInterval(100);
  timer.SetEnabled(true);
  timer.SetEnabled(false);
  // The first worker may still be in its sleep here; its ending must not take the new start with
  // it.
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 1; }));
  timer.SetEnabled(false);
}

}  // namespace
