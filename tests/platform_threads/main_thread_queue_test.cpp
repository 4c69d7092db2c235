/*
 * Tests the queue that carries work from other threads to the main thread, with the test's own
 * thread playing the main one. Queue returns at once, while Synchronize blocks its caller until
 * the main thread has run the work, so a test must drain before it joins a worker that
 * synchronizes. The queue and the choice of main thread are shared by the whole process, and the
 * fixture sets both up and clears them around each test.
 */
#include "platform/main_thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/exception.h"
#include "support/main_thread_reset.h"

using namespace velmoran;

namespace {

class MainThreadQueueTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The main thread is named first, because draining is reserved for it. The drain then removes
    // anything queued earlier.
    MainThreadQueue::SetMainThread();
    MainThreadQueue::Drain();
  }
  void TearDown() override {
    while (MainThreadQueue::PendingCount() > 0) MainThreadQueue::Drain();
    // Comes after the drains, which still need this thread to be the main one. The loop above
    // repeats because work that runs may queue more, and that waits for the next drain.
    velmoran::testing::ResetMainThread();
  }
  // Drains until `done` holds; the bound only keeps a broken queue from hanging the test.
  template <class Pred>
  static bool DrainUntil(Pred done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // The short wait makes the loop look at `done` again even when no work arrives, as when a
      // worker sets its flag after its last item has run.
      MainThreadQueue::CheckSynchronize(20);
    }
    return true;
  }
};

TEST_F(MainThreadQueueTest, QueuedWorkRunsAtTheNextDrainInOrder) {
  std::vector<int> order;
  std::thread worker([&] {
    MainThreadQueue::Queue([&] { order.push_back(1); });
    MainThreadQueue::Queue([&] { order.push_back(2); });
  });
  // Joining first puts items 1 and 2 in the queue ahead of 3. It cannot block, since Queue does
  // not wait for the work to run.
  worker.join();
  MainThreadQueue::Queue([&] { order.push_back(3); });  // from the main thread: still queued
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(MainThreadQueue::PendingCount(), 3u);
  EXPECT_TRUE(MainThreadQueue::CheckSynchronize());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // The return value tells whether anything ran, so a second call on the empty queue gives false.
  EXPECT_FALSE(MainThreadQueue::CheckSynchronize());
}

TEST_F(MainThreadQueueTest, WorkQueuedWhileDrainingWaitsForTheNextDrain) {
  int runs = 0;
  MainThreadQueue::Queue([&] {
    ++runs;
    MainThreadQueue::Queue([&] { ++runs; });
  });
  // The inner item is queued while this drain is running and is left for the next one, so work
  // that requeues itself cannot keep a drain going forever.
  MainThreadQueue::Drain();
  EXPECT_EQ(runs, 1);
  MainThreadQueue::Drain();
  EXPECT_EQ(runs, 2);
}

TEST_F(MainThreadQueueTest, SynchronizeOnTheMainThreadRunsDirectly) {
  bool ran = false;
  // Waiting for the queue here would block forever, since the only thread that could serve it is
  // the one waiting.
  MainThreadQueue::Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(MainThreadQueue::PendingCount(), 0u);
}

TEST_F(MainThreadQueueTest, SynchronizeWaitsUntilTheMainThreadHasRunTheWork) {
  std::thread::id ranOn;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    MainThreadQueue::Synchronize([&] { ranOn = std::this_thread::get_id(); });
    returned = true;
  });
  // The draining has to come before the join. The worker sits in Synchronize until this thread
  // runs its work, so joining first would hang.
  ASSERT_TRUE(DrainUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(MainThreadQueueTest, ExceptionsOfSynchronisedWorkReachTheWaitingCaller) {
  std::atomic<bool> done{false};
  std::string message;
  bool rightClass = false;
  std::thread worker([&] {
    try {
      MainThreadQueue::Synchronize([] { throw EInOutError("disk gone"); });
    } catch (const EInOutError& e) {
      rightClass = true;
      message = e.Message();
    } catch (...) {
    }
    done = true;
  });
  // The main thread's drain itself does not fail.
  ASSERT_TRUE(DrainUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(rightClass);
  EXPECT_EQ(message, "disk gone");

  // On the main thread the work runs inside the call, so its exception comes straight out of
  // Synchronize.
  EXPECT_THROW(MainThreadQueue::Synchronize([] { throw std::runtime_error("direct"); }),
               std::runtime_error);
}

TEST_F(MainThreadQueueTest, AFailingQueuedItemLeavesTheRestForTheNextDrain) {
  std::vector<int> order;
  MainThreadQueue::Queue([&] { order.push_back(1); });
  MainThreadQueue::Queue([] { throw std::runtime_error("queued"); });
  MainThreadQueue::Queue([&] { order.push_back(3); });
  // The failing item is gone from the queue, but the one behind it is kept, so the next drain goes
  // on with 3 and does not throw again.
  EXPECT_THROW(MainThreadQueue::Drain(), std::runtime_error);
  EXPECT_EQ(order, (std::vector<int>{1}));
  MainThreadQueue::Drain();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

// A teardown's drain: every error is handed over and the rest runs on, also work that the
// queue's own work queued, until a pass finds nothing.
TEST_F(MainThreadQueueTest, DrainUntilEmptyRunsPastEachErrorAndWhatWorkQueued) {
  std::vector<int> order;
  std::vector<std::string> errors;
  MainThreadQueue::Queue([&] { order.push_back(1); });
  MainThreadQueue::Queue([] { throw std::runtime_error("first"); });
  MainThreadQueue::Queue([&] {
    order.push_back(3);
    MainThreadQueue::Queue([&] { order.push_back(5); });
    MainThreadQueue::Queue([] { throw std::runtime_error("queued by work"); });
  });
  MainThreadQueue::Queue([&] { order.push_back(4); });
  // The first pass runs 1, the first error, 3 and 4. Item 5 and the second error were queued
  // meanwhile and run in a later pass, which gives the order 1, 3, 4, 5.
  const bool ran = MainThreadQueue::DrainUntilEmpty([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(errors, (std::vector<std::string>{"first", "queued by work"}));
  EXPECT_EQ(MainThreadQueue::PendingCount(), 0u);
  EXPECT_FALSE(MainThreadQueue::DrainUntilEmpty(nullptr)) << "nothing left to run";
}

TEST_F(MainThreadQueueTest, CheckSynchronizeWakesWhenWorkArrives) {
  std::atomic<bool> ran{false};
  std::thread worker([&] { MainThreadQueue::Queue([&] { ran = true; }); });
  bool any = false;
  // Any single wait may end without having run something, so the call is repeated until one
  // reports work.
  for (int i = 0; i < 100 && !any; ++i) any = MainThreadQueue::CheckSynchronize(10000);
  worker.join();
  EXPECT_TRUE(any);
  EXPECT_TRUE(ran);
}

TEST_F(MainThreadQueueTest, MisuseRaisesInsteadOfHanging) {
  bool drainRaised = false;
  std::thread other([&] {
    try {
      MainThreadQueue::CheckSynchronize();
    } catch (const EAssertionFailed&) {
      drainRaised = true;
    }
  });
  other.join();
  EXPECT_TRUE(drainRaised);

  // With no main thread named, nobody could ever serve the work, so Synchronize has to raise at
  // once.
  velmoran::testing::ResetMainThread();
  bool syncRaised = false;
  std::thread orphan([&] {
    try {
      MainThreadQueue::Synchronize([] {});
    } catch (const EAssertionFailed&) {
      syncRaised = true;
    }
  });
  orphan.join();
  EXPECT_TRUE(syncRaised);
  // Names this thread again, because the fixture's teardown may still have to drain.
  MainThreadQueue::SetMainThread();
}

}  // namespace

namespace {

// The holder of a mutex waits for the main thread while the main thread asks for the mutex:
// the main thread serves the holder's work while it waits, so both end. Off the main thread
// the lock is a plain one.
TEST_F(MainThreadQueueTest, TheMainThreadServesTheQueueWhileItWaitsForAMutex) {
  TMutex mutex;
  std::atomic<bool> held{false};
  bool served = false;
  std::thread holder([&] {
    TMutexLock guard(mutex);
    // The main thread spins on this flag before it asks for the mutex. Otherwise it could take the
    // mutex first, and the two would never wait for each other.
    held = true;
    MainThreadQueue::Synchronize([&] { served = true; });
  });
  while (!held) std::this_thread::yield();
  {
    TMainThreadServingLock guard(mutex);
    EXPECT_TRUE(served) << "the holder's work ran before the main thread took the mutex";
  }
  holder.join();
  bool otherHeld = false;
  std::thread other([&] {
    TMainThreadServingLock guard(mutex);
    otherHeld = true;
  });
  other.join();
  EXPECT_TRUE(otherHeld);
  bool free = false;
  // TryLock succeeds only if both guards above have let go of the mutex.
  if (mutex.TryLock()) {
    free = true;
    mutex.Unlock();
  }
  EXPECT_TRUE(free) << "released";
}

TEST_F(MainThreadQueueTest, ArrivalHookRunsOnTheQueueingThreadForQueuedAndSynchronisedWork) {
  std::atomic<int> calls{0};
  std::atomic<bool> hookOnWorker{true};
  const std::thread::id mainId = std::this_thread::get_id();
  auto watch = std::make_unique<MainThreadQueue::TArrivalWatch>([&] {
    calls++;
    if (std::this_thread::get_id() == mainId) hookOnWorker = false;
  });
  std::atomic<bool> synced{false};
  std::thread worker([&] {
    MainThreadQueue::Queue([] {});
    MainThreadQueue::Synchronize([] {});
    synced = true;
  });
  EXPECT_TRUE(DrainUntil([&] { return synced.load(); }));
  worker.join();
  // The hook is removed before this thread queues an item, so the count stays at 2, one for Queue
  // and one for Synchronize. The last item is left for the teardown to drain.
  watch.reset();
  MainThreadQueue::Queue([] {});
  EXPECT_EQ(calls.load(), 2);
  EXPECT_TRUE(hookOnWorker.load());
}

}  // namespace
