#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/services/cache.h"
#include "common/services/cache_fixture.h"

using namespace velmoran;
using velmoran::testing_support::CacheFixture;
using velmoran::testing_support::Exists;
using velmoran::testing_support::MakeFile;

// The cleaner thread itself: its first pass runs at once. Stopping it waits for the pass,
// so what stays afterwards was kept by the pass, not merely not reached yet.
TEST(CacheThread, TheFirstPassAgesOutTheTemporaryFolder) {
  CacheFixture f;
  MakeFile(f.temp + "/old.tmp", false, 31);
  MakeFile(f.temp + "/recent.tmp", false, 29);
  f.cache.SetEnabled(true);
  for (int i = 0; i < 2000 && Exists(f.temp + "/old.tmp"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  f.cache.SetEnabled(false);
  EXPECT_FALSE(Exists(f.temp + "/old.tmp"));
  EXPECT_TRUE(Exists(f.temp + "/recent.tmp"));
  EXPECT_EQ(f.cache.WatchedCleaner(), nullptr);
}

TEST(CacheThread, AFileMarkedWhileEnabledGoesWithAPass) {
  CacheFixture f;
  const std::string file = f.root + "/locked.bin";
  MakeFile(file);
  f.cache.SetEnabled(true);
  f.cache.WatchedCleaner()->SetCleanInterval(0);  // one pass after the other
  f.cache.AddWatch(file, true, false, 0);
  for (int i = 0; i < 2000 && Exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  f.cache.SetEnabled(false);
  EXPECT_FALSE(Exists(file));
  EXPECT_TRUE(f.Marks().empty());
}

// Callers change the watch list and the exclusions while the thread makes pass after pass.
TEST(CacheThread, WatchListChangesDuringPasses) {
  CacheFixture f;
  f.cache.SetEnabled(true);
  f.cache.WatchedCleaner()->SetCleanInterval(0);  // one pass after the other
  std::vector<std::thread> callers;
  for (int t = 0; t < 2; ++t)
    callers.emplace_back([&f, t] {
      for (int i = 0; i < 200; ++i) {
        const std::string folder = f.root + "/w" + std::to_string(t) + "_" + std::to_string(i % 5);
        f.cache.AddWatch(folder, false, i % 2 == 0, 0);
        f.cache.Exclude(folder);
        f.cache.RemoveWatch(folder + "/", false);
      }
    });
  for (auto& caller : callers) caller.join();
  f.cache.SetEnabled(false);
  f.cache.SetEnabled(true);  // a new cleaner starts with the temporary folder only
  EXPECT_EQ(f.cache.WatchedCleaner()->Watches().size(), 1u);
}
