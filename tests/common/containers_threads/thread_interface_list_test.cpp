// The guarded interface list under its lock: a writer keeps other threads out, readers
// share, and its own operations re-enter the write lock.
#include "common/containers/thread_interface_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/containers/named_items.h"
#include "platform/exception.h"

using namespace velmoran;
using velmoran::testing_support::IName;
using velmoran::testing_support::Names;
using velmoran::testing_support::TNamed;

TEST(ThreadInterfaceListTest, FilterAndSortUnderTheWriteLock) {
  TThreadInterfaceList<IName> list;
  for (const char* n : {"d", "a", "c", "b"}) list.Add(RefPtr<IName>(New<TNamed>(n, nullptr)));
  auto vowels = list.Filter([](IName* i) { return i->Name() == "a" || i->Name() == "d"; });
  ASSERT_EQ(vowels.size(), 2u);
  EXPECT_EQ(vowels[0]->Name(), "d");
  EXPECT_EQ(vowels[1]->Name(), "a");
  EXPECT_THROW(list.Filter(nullptr), EAssertionFailed);

  // Sort re-enters its own write lock for every read and exchange; within an outer write
  // section taken by the caller too.
  list.Lock(false);
  list.Sort([](IName* a, IName* b) { return a->Name().compare(b->Name()); });
  list.Unlock(false);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(ThreadInterfaceListTest, WriterKeepsOtherThreadsOut) {
  TThreadInterfaceList<IName> list;
  list.Add(RefPtr<IName>(New<TNamed>("A", nullptr)));
  std::latch started(1);
  std::atomic<bool> released{false};
  std::atomic<bool> addedEarly{false};

  list.Lock(false);
  list.Add(RefPtr<IName>(New<TNamed>("B", nullptr)));  // the writer nests
  EXPECT_EQ(list.Count(), 2);                           // and reads
  std::thread other([&] {
    started.count_down();
    list.Add(RefPtr<IName>(New<TNamed>("C", nullptr)));
    addedEarly = !released.load();
  });
  started.wait();
  for (int k = 0; k < 1000; ++k) std::this_thread::yield();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B"}));
  released = true;
  list.Unlock(false);
  other.join();
  EXPECT_FALSE(addedEarly.load());
  EXPECT_EQ(list.Count(), 3);
}

TEST(ThreadInterfaceListTest, ReadersShare) {
  TThreadInterfaceList<IName> list;
  list.Add(RefPtr<IName>(New<TNamed>("A", nullptr)));
  list.Lock(true);
  int32_t seen = 0;
  std::thread other([&] { seen = list.Count(); });
  other.join();
  list.Unlock(true);
  EXPECT_EQ(seen, 1);
}
