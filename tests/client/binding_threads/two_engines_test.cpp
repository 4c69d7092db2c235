// Engines on two threads at once: each gets an isolate of its own, the library is set up
// once, and contexts are numbered across both. A process of its own, as the library can
// be set up only once per process.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

#include "client/binding/engine/v8_context.h"
#include "client/binding/engine/v8_engine.h"
#include "common/services/log.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define VELMORAN_TEST_LSAN 1
#endif
#endif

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

namespace {

// How often the process log holds the text as an error record. The log file is shared by
// every test process and kept between runs: callers compare counts.
int ErrorRecords(const std::string& text) {
  Log().Save();
  auto* log = dynamic_cast<TLog*>(&Log());
  if (!log) return -1;
  std::ifstream file(log->FileName(), std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string needle = "] ERROR: " + text;
  int count = 0;
  for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++count;
  return count;
}

}  // namespace

// The last engine of an isolate destroyed on another thread: no crash, the error is logged
// with its text, and the isolate stays its thread's (a new engine there is still refused).
TEST(TwoEngines, AnEngineDestroyedOnAnotherThreadLogsTheFaultAndKeepsItsIsolate) {
  const std::string text = "v8Engine must be destroyed in the same thread it was created.";
  const int before = ErrorRecords(text);
  std::promise<Tv8Engine*> made;
  std::promise<void> destroyed;
  std::string refused;
  int32_t refsAfter = -1;
  std::thread owner([&] {
    try {
#ifdef VELMORAN_TEST_LSAN
      // The isolate stays unfreed on purpose: what it holds is no leak of the test's.
      __lsan::ScopedDisabler keptIsolate;
#endif
      made.set_value(new Tv8Engine());
    } catch (const std::exception& e) {
      refused = std::string("made: ") + e.what();
      made.set_value(nullptr);
      return;
    }
    destroyed.get_future().wait();
    refsAfter = Tv8Engine::IsolateRefCount();
    try {
      Tv8Engine again;
    } catch (const std::exception& e) {
      refused = e.what();
    }
  });
  std::unique_ptr<Tv8Engine> engine(made.get_future().get());
  if (!engine) {
    owner.join();
    FAIL() << refused;
  }
  EXPECT_NO_THROW(engine.reset());
  destroyed.set_value();
  owner.join();
  EXPECT_EQ(ErrorRecords(text), before + 1);
  EXPECT_EQ(refsAfter, 0);
  EXPECT_EQ(refused, "v8 supports multiple contexts per thread, but node.js does not!!!");
}
