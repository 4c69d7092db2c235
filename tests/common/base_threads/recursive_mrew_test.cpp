#include "common/base/recursive_mrew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "platform/exception.h"

using namespace velmoran;

namespace {

constexpr const char* kEndWriteError = "Cannot call LightweightMREWEx.EndWrite() before BeginWrite()";

void ExpectEndWriteRefused(TRecursiveLightweightMREW& lock) {
  try {
    lock.EndWrite();
    FAIL() << "EndWrite must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kEndWriteError);
  }
}

// Lets another thread run for a while without measuring time.
void GiveOtherThreadsAChance() {
  for (int k = 0; k < 1000; ++k) std::this_thread::yield();
}

}  // namespace

TEST(RecursiveMrewTest, WriterNestsAndReadsWhileOthersWait) {
  TRecursiveLightweightMREW lock;
  std::latch started(2);
  std::atomic<bool> readerIn{false};
  std::atomic<bool> writerIn{false};
  std::atomic<bool> outermostReleased{false};
  std::atomic<bool> readerEarly{false};
  std::atomic<bool> writerEarly{false};

  lock.BeginWrite();
  lock.BeginRead();  // the writer reads without the read lock
  lock.BeginWrite();
  lock.EndWrite();
  lock.EndRead();
  lock.BeginWrite();  // depth 2 again

  std::thread reader([&] {
    started.count_down();
    lock.BeginRead();
    readerEarly = !outermostReleased.load();
    readerIn = true;
    lock.EndRead();
  });
  std::thread writer([&] {
    started.count_down();
    lock.BeginWrite();
    writerEarly = !outermostReleased.load();
    writerIn = true;
    lock.EndWrite();
  });
  started.wait();
  GiveOtherThreadsAChance();
  EXPECT_FALSE(readerIn.load());
  EXPECT_FALSE(writerIn.load());

  lock.EndWrite();  // inner section: still held
  GiveOtherThreadsAChance();
  EXPECT_FALSE(readerIn.load());
  EXPECT_FALSE(writerIn.load());

  outermostReleased = true;
  lock.EndWrite();
  reader.join();
  writer.join();
  EXPECT_TRUE(readerIn.load());
  EXPECT_TRUE(writerIn.load());
  EXPECT_FALSE(readerEarly.load());
  EXPECT_FALSE(writerEarly.load());
}

TEST(RecursiveMrewTest, ReadersShare) {
  TRecursiveLightweightMREW lock;
  lock.BeginRead();
  std::atomic<bool> otherReading{false};
  std::thread other([&] {
    lock.BeginRead();  // would wait forever if readers excluded each other
    otherReading = true;
    lock.EndRead();
  });
  other.join();
  EXPECT_TRUE(otherReading.load());
  lock.EndRead();
}

TEST(RecursiveMrewTest, EndWriteWithoutBeginWrite) {
  TRecursiveLightweightMREW lock;
  ExpectEndWriteRefused(lock);

  // Another thread's EndWrite is refused and leaves the writer's lock as it was.
  lock.BeginWrite();
  std::thread other([&] { ExpectEndWriteRefused(lock); });
  other.join();
  lock.EndWrite();
  ExpectEndWriteRefused(lock);

  // The lock is free again.
  std::thread writer([&] {
    lock.BeginWrite();
    lock.EndWrite();
  });
  writer.join();
}
