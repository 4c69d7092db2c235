// The registry store from several threads at once: each writer takes the store's file lock.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::TempDir;

// Each thread opens its own store object on one shared folder and writes names no other thread
// uses, "v0_0" to "v3_19", so a write that another writer overwrites shows as a missing name.
TEST(Registry, ParallelWritersLoseNothing) {
  TempDir dir;
  constexpr int kThreads = 4, kWrites = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      TRegistry reg(dir.path());
      reg.OpenKey("\\Shared", true);
      for (int i = 0; i < kWrites; ++i) reg.WriteInteger("v" + std::to_string(t) + "_" + std::to_string(i), i);
    });
  for (auto& th : threads) th.join();
  TRegistry reg(dir.path());
  ASSERT_TRUE(reg.OpenKey("\\Shared", false));
  // 4 threads times 20 writes make 80 names.
  EXPECT_EQ(reg.GetValueNames().size(), static_cast<size_t>(kThreads * kWrites));
}
