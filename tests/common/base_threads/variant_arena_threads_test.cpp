// Values made in an arena on one thread and copied, read and dropped on others: the counts
// of their chunks are atomic, and the text Bytes() makes is made once.
#include "common/base/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace velmoran;

TEST(VariantArenaTest, ValuesOfOneChunkAreDroppedOnManyThreads) {
  constexpr int kThreads = 4;
  std::vector<std::vector<Variant>> parts(kThreads);
  {
    TVariantArena arena;
    for (int i = 0; i < 4000; ++i) {
      Variant v;
      char* at = i % 2 ? v.PrepareText(varUString, 40, &arena) : v.PrepareBytes(40, &arena);
      std::memset(at, 'a' + i % kThreads, 40);
      parts[static_cast<size_t>(i % kThreads)].push_back(std::move(v));
    }
  }
  const Variant shared = parts[0].front();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<Variant> mine = std::move(parts[static_cast<size_t>(t)]);
      const std::string expected(40, static_cast<char>('a' + t));
      for (const Variant& v : mine) {
        const std::string_view got = v.IsArray() ? v.ByteView() : v.StringView();
        if (got != expected) std::abort();
      }
      for (int i = 0; i < 500; ++i) {
        Variant copy = shared;
        if (copy.Bytes().size() != 40) std::abort();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(shared.Bytes(), std::string(40, 'a'));
}
