// The engine's set-up ahead of a thread's first engine: the library is set up and the thread's
// isolate made, the thread's first engine takes that isolate over, and a thread that makes no
// engine frees it. A process of its own, as the library can be set up only once per process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "client/binding/engine/v8_context.h"
#include "client/binding/engine/v8_engine.h"

using namespace velmoran;

namespace {

// Runs `body` on a new thread and waits for it; a failure inside fails the test.
template <class Body>
void OnThread(Body body) {
  std::thread thread(body);
  thread.join();
}

}  // namespace

TEST(PreparedThread, TheFirstEngineTakesThePreparedIsolateAndAnUnusedOneIsFreed) {
  EXPECT_FALSE(Tv8Engine::LibraryInitialised());
  const std::string root = std::filesystem::temp_directory_path().string() + "/";

  // Nothing prepared: releasing does nothing.
  Tv8Engine::ReleasePreparedThread();
  EXPECT_FALSE(Tv8Engine::ThreadPrepared());

  OnThread([&] {
    Tv8Engine::PrepareThread();
    EXPECT_TRUE(Tv8Engine::LibraryInitialised());
    EXPECT_TRUE(Tv8Engine::ThreadPrepared());
    EXPECT_EQ(Tv8Engine::IsolateRefCount(), 0);  // no engine holds it yet
    // Preparing again keeps the one isolate.
    Tv8Engine::PrepareThread();
    EXPECT_TRUE(Tv8Engine::ThreadPrepared());
    // Another thread's release leaves this thread's isolate alone.
    OnThread([] { Tv8Engine::ReleasePreparedThread(); });
    EXPECT_TRUE(Tv8Engine::ThreadPrepared());
    {
      Tv8Engine engine;
      EXPECT_FALSE(Tv8Engine::ThreadPrepared());
      EXPECT_EQ(Tv8Engine::IsolateRefCount(), 1);
      Tv8Context context(&engine, false, nullptr, root);
      EXPECT_NO_THROW(context.Run(root + "prepared.js", "let x = 0; for (let i = 0; i < 10; ++i) x += i;"));
      // A thread that has its engine prepares nothing more.
      Tv8Engine::PrepareThread();
      EXPECT_FALSE(Tv8Engine::ThreadPrepared());
    }
    EXPECT_EQ(Tv8Engine::IsolateRefCount(), 0);
  });

  OnThread([&] {
    Tv8Engine::PrepareThread();
    ASSERT_TRUE(Tv8Engine::ThreadPrepared());
    Tv8Engine::ReleasePreparedThread();
    EXPECT_FALSE(Tv8Engine::ThreadPrepared());
    // An engine made afterwards makes an isolate of its own.
    Tv8Engine engine;
    EXPECT_EQ(Tv8Engine::IsolateRefCount(), 1);
    Tv8Context context(&engine, false, nullptr, root);
    EXPECT_NO_THROW(context.Run(root + "after_release.js", "1 + 1"));
  });
}
