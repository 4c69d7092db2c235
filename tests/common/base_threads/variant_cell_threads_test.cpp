// Copies of one variant's shared text and array on several threads: the counts behind the
// cell are atomic.
#include "common/base/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace velmoran;

TEST(VariantCellTest, SharedTextsAreCopiedFromManyThreads) {
  const Variant shared(std::string(80, 's'));
  const Variant array = VarArrayOf({Variant(std::string(80, 'a'))});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        Variant copy = shared;
        Variant arrayCopy = array;
        if (copy.StringView().size() != 80 || arrayCopy.ArrayCount() != 1) std::abort();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(shared.AsString(), std::string(80, 's'));
}
