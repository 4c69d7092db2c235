// Engines on two threads at once: each gets an isolate of its own, the library is set up
// once, and contexts are numbered across both. A process of its own, as the library can
// be set up only once per process.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <thread>

#include "client/binding/engine/v8_context.h"
#include "client/binding/engine/v8_engine.h"

using namespace velmoran;

TEST(TwoEngines, TwoThreadsMakeTwoIsolatesWithOneLibrarySetUp) {
  EXPECT_FALSE(Tv8Engine::LibraryInitialised());
  const std::string root = std::filesystem::temp_directory_path().string() + "/";
  struct Seen {
    v8bridge::V8Isolate isolate = nullptr;
    int32_t refs = 0;
    int32_t context_id = 0;
    std::string failure;
  };
  std::array<Seen, 2> seen;
  std::atomic<int> ready{0};
  auto run = [&](Seen& s) {
    try {
      Tv8Engine engine;
      s.isolate = engine.Isolate();
      s.refs = Tv8Engine::IsolateRefCount();
      Tv8Context context(&engine, false, nullptr, root);
      s.context_id = context.Id();
      context.Run(root + "t.js", "let x = 0; for (let i = 0; i < 1000; ++i) x += i;");
      // Both engines live at the same time before either goes.
      ++ready;
      while (ready < 2) std::this_thread::yield();
    } catch (const std::exception& e) {
      s.failure = e.what();
      ++ready;
    }
  };
  std::thread first(run, std::ref(seen[0]));
  std::thread second(run, std::ref(seen[1]));
  first.join();
  second.join();
  for (const Seen& s : seen) {
    EXPECT_EQ(s.failure, "");
    EXPECT_NE(s.isolate, nullptr);
    EXPECT_EQ(s.refs, 1);
  }
  EXPECT_NE(seen[0].isolate, seen[1].isolate);
  EXPECT_TRUE(Tv8Engine::LibraryInitialised());
  EXPECT_EQ(seen[0].context_id + seen[1].context_id, 3);  // 1 and 2, in either order
  EXPECT_EQ(Tv8Engine::IsolateRefCount(), 0);
}
