// The login on a thread of its own while the main thread does other work: what the login and
// the work after it answer or raise reaches the main thread, work the login hands to the main
// thread runs while the main thread waits, and the standard descriptors are kept open.
#include "programs/velmoran_command/login_beside_engine.h"
#include "programs/velmoran_command/standard_descriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/main_thread_queue.h"
#include "support/main_thread_reset.h"

using namespace velmoran;

namespace {

class LoginBesideEngineTest : public ::testing::Test {
protected:
  void SetUp() override { MainThreadQueue::SetMainThread(); }
  void TearDown() override {
    while (MainThreadQueue::PendingCount() > 0) MainThreadQueue::Drain();
    velmoran::testing::ResetMainThread();
  }
};

TEST_F(LoginBesideEngineTest, TheOutcomeOfTheLoginAndOfTheWorkAfterItReachTheMainThread) {
  enum class Login { succeeds, refused, raises };
  const struct {
    const char* name;
    Login login;
    bool thenRaises;
    bool loggedIn;      // what Wait answers (when it does not raise)
    bool thenRuns;
  } cases[] = {
      {"logged in", Login::succeeds, false, true, true},
      {"logged in, the class list fails", Login::succeeds, true, true, true},
      {"refused", Login::refused, false, false, false},
      {"the login raises", Login::raises, false, false, false},
  };
  const std::thread::id mainThread = std::this_thread::get_id();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread::id loginThread, thenThread;
    bool thenRan = false;
    TLoginBesideEngine login(
        [&] {
          loginThread = std::this_thread::get_id();
          if (c.login == Login::raises) throw std::runtime_error("the server is gone");
          return c.login == Login::succeeds;
        },
        [&] {
          thenThread = std::this_thread::get_id();
          thenRan = true;
          if (c.thenRaises) throw std::runtime_error("no class list");
        });
    if (c.login == Login::raises) {
      try {
        login.Wait();
        ADD_FAILURE() << "Wait did not raise what the login raised";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the server is gone");
      }
    } else {
      EXPECT_EQ(login.Wait(), c.loggedIn);
    }
    EXPECT_NE(loginThread, mainThread);
    EXPECT_EQ(thenRan, c.thenRuns);
    if (c.thenRuns) EXPECT_EQ(thenThread, loginThread);
    if (c.thenRaises) {
      ASSERT_TRUE(login.ThenFailure());
      try {
        std::rethrow_exception(login.ThenFailure());
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no class list");
      }
    } else {
      EXPECT_FALSE(login.ThenFailure());
    }
  }
}

TEST_F(LoginBesideEngineTest, WorkTheLoginHandsToTheMainThreadRunsWhileItWaits) {
  const std::thread::id mainThread = std::this_thread::get_id();
  std::thread::id ranOn;
  std::atomic<bool> queuedRan{false};
  TLoginBesideEngine login(
      [&] {
        // Waits for the main thread: it must be serving its queue.
        MainThreadQueue::Synchronize([&] { ranOn = std::this_thread::get_id(); });
        MainThreadQueue::Queue([&] { queuedRan = true; });
        MainThreadQueue::Queue([] { throw std::runtime_error("queued work failed"); });
        return true;
      },
      nullptr);
  EXPECT_TRUE(login.Wait());
  EXPECT_EQ(ranOn, mainThread);
  // Work queued later runs at the main thread's next drains, whenever the wait ended.
  while (MainThreadQueue::PendingCount() > 0) {
    try {
      MainThreadQueue::Drain();
    } catch (const std::runtime_error&) {
    }
  }
  EXPECT_TRUE(queuedRan);
}

TEST_F(LoginBesideEngineTest, WithoutWaitTheDestructorWaitsForTheLogin) {
  std::atomic<bool> finished{false};
  {
    TLoginBesideEngine login(
        [&] {
          MainThreadQueue::Synchronize([] {});
          finished = true;
          return true;
        },
        [] { throw std::runtime_error("dropped"); });
  }
  EXPECT_TRUE(finished);
}

TEST(StandardDescriptors, AClosedStandardDescriptorIsOpenedOnDevNull) {
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::close(STDIN_FILENO), 0);
  KeepStandardDescriptorsOpen();
  struct stat opened = {}, null = {};
  const bool isOpen = ::fstat(STDIN_FILENO, &opened) == 0;
  const bool inherited = isOpen && (::fcntl(STDIN_FILENO, F_GETFD) & FD_CLOEXEC) == 0;
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ASSERT_TRUE(isOpen);
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  EXPECT_EQ(opened.st_rdev, null.st_rdev);
  EXPECT_TRUE(inherited);
  // Open descriptors stay as they are.
  struct stat before = {}, after = {};
  ASSERT_EQ(::fstat(STDOUT_FILENO, &before), 0);
  KeepStandardDescriptorsOpen();
  ASSERT_EQ(::fstat(STDOUT_FILENO, &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

}  // namespace
