// The annotated mutex and its scoped lock: a waiter released by another thread's change sees
// it, a lock left in the middle of its scope lets another thread in, and the shared mutex
// admits readers together. The compile-time rules are checked by tests/cmake/lock_rules_test.cmake.
#include "platform/mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

using namespace velmoran;

namespace {

struct TFlag {
  TMutex mutex;
  std::condition_variable changed;
  bool set GUARDED_BY(mutex) = false;
};

TEST(MutexTest, WaitReturnsOnceAnotherThreadSetsThePredicate) {
  TFlag flag;
  std::thread setter([&] {
    {
      TMutexLock lock(flag.mutex);
      flag.set = true;
    }
    flag.changed.notify_all();
  });
  {
    TMutexLock lock(flag.mutex);
    lock.Wait(flag.changed, [&]() REQUIRES(flag.mutex) { return flag.set; });
    EXPECT_TRUE(flag.set);
  }
  setter.join();
}

TEST(MutexTest, WaitForAnswersFalseWhenThePredicateStaysFalse) {
  TFlag flag;
  TMutexLock lock(flag.mutex);
  EXPECT_FALSE(
      lock.WaitFor(flag.changed, std::chrono::milliseconds(1), [&]() REQUIRES(flag.mutex) { return flag.set; }));
}

TEST(MutexTest, UnlockInTheScopeLetsAnotherThreadTakeTheMutex) {
  TFlag flag;
  TMutexLock lock(flag.mutex);
  lock.Unlock();
  std::thread other([&] {
    TMutexLock otherLock(flag.mutex);
    flag.set = true;
  });
  other.join();
  lock.Lock();
  EXPECT_TRUE(flag.set);
}

TEST(MutexTest, TryLockFailsWhileHeldAndSucceedsOnceLeft) {
  TMutex mutex;
  mutex.Lock();
  bool taken = true;
  std::thread other([&] {
    if (mutex.TryLock()) {
      mutex.Unlock();
      return;
    }
    taken = false;
  });
  other.join();
  EXPECT_FALSE(taken);
  mutex.Unlock();
  if (mutex.TryLock()) {
    mutex.Unlock();
  } else {
    ADD_FAILURE() << "the mutex was not free once left";
  }
}

TEST(MutexTest, SharedMutexAdmitsTwoReadersAtOnceAndAWriterAfterThem) {
  TSharedMutex mutex;
  {
    TSharedMutexReadLock reader(mutex);
    bool otherReaderIn = false;
    std::thread other([&] {
      TSharedMutexReadLock second(mutex);
      otherReaderIn = true;
    });
    other.join();  // would never return if readers excluded each other
    EXPECT_TRUE(otherReaderIn);
  }
  TSharedMutexLock writer(mutex);  // would never return if a reader had stayed
}

}  // namespace
