// A session cache asked by several threads at once: built once, and a main thread that
// waits for another thread's build keeps serving the work handed to it. An object filled
// after it is made reaches itself through the cache while it is filled.
#include "client/session/session_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/base/interfaced_object.h"
#include "platform/main_thread_queue.h"
#include "support/main_thread_reset.h"

using namespace velmoran;

namespace {

class TThing : public TInterfacedObject {
public:
  // The last step of the fill in AnObjectBeingFilledReachesItselfThroughTheCache sets this, so a
  // thread that finds it true holds the finished object and not one still being filled.
  std::atomic<bool> filled{false};
};

class SessionCacheThreads : public ::testing::Test {
protected:
  // The thread that runs the test takes the part of the main thread, which Synchronize and
  // IsMainThread go by.
  void SetUp() override { MainThreadQueue::SetMainThread(); }
  void TearDown() override {
    MainThreadQueue::Drain();
    velmoran::testing::ResetMainThread();
  }
};

TEST_F(SessionCacheThreads, ThreeThreadsAskingAtOnceBuildItOnce) {
  TSessionCache<TThing> cache;
  std::atomic<int> builds{0};
  // Holds the threads back until all three are started, so that their calls to Get overlap instead
  // of running one after another.
  std::atomic<bool> go{false};
  // Each thread writes its own element and the test reads them after the joins, so the vector
  // needs no lock.
  std::vector<TThing*> seen(3, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      seen[i] = cache
                    .Get([&] {
                      ++builds;
                      // Gives the other threads a chance to reach the cache while the build is
                      // still running.
                      std::this_thread::yield();
                      return RefPtr<TThing>(New<TThing>());
                    })
                    .get();
    });
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(builds.load(), 1);
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);
}

TEST_F(SessionCacheThreads, AMainThreadWaitingForABuildRunsTheWorkTheBuildHandsOver) {
  TSessionCache<TThing> cache;
  // Set from inside the build, so once the main thread sees it, its own Get finds a build under
  // way.
  std::atomic<bool> building{false};
  bool ranOnMain = false;
  std::thread builder([&] {
    cache.Get([&] {
      building = true;
      // The build needs the main thread, which is waiting for this very cache.
      MainThreadQueue::Synchronize([&] { ranOnMain = MainThreadQueue::IsMainThread(); });
      return RefPtr<TThing>(New<TThing>());
    });
  });
  while (!building) std::this_thread::yield();
  int mainBuilds = 0;
  // Get has to run handed-over work while it waits. The builder does not return from Synchronize
  // until the main thread has run the lambda, so a plain wait here would leave both threads
  // waiting for each other.
  RefPtr<TThing> got = cache.Get([&] {
    ++mainBuilds;
    return RefPtr<TThing>(New<TThing>());
  });
  builder.join();
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(mainBuilds, 0);
  EXPECT_EQ(got, cache.Peek());
}

TEST_F(SessionCacheThreads, ANullBuildKeepsNothingAndTakeEmptiesTheCache) {
  TSessionCache<TThing> cache;
  int builds = 0;
  auto none = [&] {
    ++builds;
    return RefPtr<TThing>();
  };
  EXPECT_EQ(cache.Get(none), nullptr);
  EXPECT_EQ(cache.Get(none), nullptr);
  EXPECT_EQ(builds, 2) << "nothing kept: asked again";
  RefPtr<TThing> made = cache.Get([] { return RefPtr<TThing>(New<TThing>()); });
  EXPECT_EQ(cache.Take(), made);
  EXPECT_EQ(cache.Peek(), nullptr);
}

TEST_F(SessionCacheThreads, AnObjectBeingFilledReachesItselfThroughTheCache) {
  TSessionCache<TThing> cache;
  auto make = [] { return RefPtr<TThing>(New<TThing>()); };
  int makes = 0;
  auto counted = [&] {
    ++makes;
    return make();
  };
  TThing* seenByGet = nullptr;
  TThing* seenByPeek = nullptr;
  // The second callable fills the object after it is made. The nested Get runs on the thread that
  // is filling, so it must answer the unfinished object: waiting would never end, and building
  // would bring makes to 2.
  RefPtr<TThing> got = cache.Get(counted, [&](TThing&) {
    seenByGet = cache.Get(counted).get();
    seenByPeek = cache.Peek().get();
  });
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(seenByGet, got.get());
  EXPECT_EQ(seenByPeek, got.get());
  EXPECT_EQ(makes, 1);
  EXPECT_EQ(cache.Peek(), got);

  // Another thread asking while it is filled waits for the filled object and makes none.
  cache.Take();
  std::atomic<bool> asked{false};
  std::atomic<int> otherMakes{0};
  RefPtr<TThing> seenByOther;
  // Declared outside the fill because it is started there but can only be joined after Get
  // returns. A join inside the fill would wait for a thread that is itself waiting for that fill.
  std::thread other;
  got = cache.Get(make, [&](TThing& thing) {
    other = std::thread([&] {
      // Set just before the call, so the fill may end before or after this thread reaches the
      // cache. In both cases it must get the filled object.
      asked = true;
      seenByOther = cache.Get([&] {
        ++otherMakes;
        return make();
      });
    });
    while (!asked) std::this_thread::yield();
    thing.filled = true;
  });
  other.join();
  EXPECT_EQ(seenByOther, got);
  EXPECT_TRUE(seenByOther->filled);
  EXPECT_EQ(otherMakes.load(), 0);
}

TEST_F(SessionCacheThreads, AFillThatRaisesKeepsTheObjectAsItIs) {
  TSessionCache<TThing> cache;
  int fills = 0;
  // Only the first call throws. A second fill would pass unnoticed but for the count, which is why
  // fills is checked at the end.
  auto fill = [&](TThing&) {
    if (++fills == 1) throw std::runtime_error("failed");
  };
  auto make = [] { return RefPtr<TThing>(New<TThing>()); };
  EXPECT_THROW(cache.Get(make, fill), std::runtime_error);
  RefPtr<TThing> kept = cache.Peek();
  ASSERT_NE(kept, nullptr) << "a list whose opening fails stays cached";
  EXPECT_EQ(cache.Get(make, fill), kept) << "the next call answers the kept object without filling it again";
  EXPECT_EQ(fills, 1);
}

}  // namespace
