// The session's temporary data classes of several threads at once, as the asynchronous
// selects have them made on the context's thread and use them on the task pool: each gets a
// key of its own, the lists flag their classes unused when they go, unused classes leave the
// table at later creations, and the main thread reads the table meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "app_engine_fixture.h"
#include "client/session/script_objects/temporary_data_class.h"
#include "platform/main_thread_queue.h"

namespace velmoran::testing {
namespace {

class TemporaryClassThreads : public AppEngineTest {};

TEST_F(TemporaryClassThreads, ThreadsMakingAndDroppingClassesGetKeysOfTheirOwn) {
  TTemporaryDataClasses& classes = TTemporaryDataClasses::Of(session().ScriptHost());
  // The shared class of classes has its fields made before the threads use it.
  session().RecordGateway().GetDataClasses()->DataClass()->GetNormalizedFields();
  const int32_t before = classes.CreatedCount();
  constexpr int kThreads = 4, kRounds = 20;
  std::mutex keysLock;
  std::set<int32_t> liveKeys;  // guarded by keysLock
  std::atomic<int> clashes{0}, done{0};
  RefPtr<TTemporaryDataClassTable> table(New<TTemporaryDataClassTable>());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        // As the selects do: the class is made on the context's thread (its record checks its
        // rights on the shared class of classes), its list on the pool thread.
        RefPtr<TTemporaryDataClass> cls;
        MainThreadQueue::Synchronize([&] { cls = New<TTemporaryDataClass>(&session().ScriptHost(), nullptr, table.get()); });
        {
          std::lock_guard<std::mutex> guard(keysLock);
          if (!liveKeys.insert(cls->Index()).second) ++clashes;
        }
        RefPtr<TDataRecords> list(New<TTemporaryDataClassDataRecords>(&session().RecordGateway(), cls.get(), false));
        {
          // The key of a class in use is its own; once its list goes, the key may be given on.
          std::lock_guard<std::mutex> guard(keysLock);
          liveKeys.erase(cls->Index());
        }
        list = nullptr;
        EXPECT_TRUE(cls->IsUnused());
        cls = nullptr;
      }
      ++done;
    });
  while (done.load() < kThreads) {
    MainThreadQueue::Drain();
    classes.RemoveUnusedFromContext();
    EXPECT_EQ(classes.Get(std::string("no such class")), nullptr);
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(clashes.load(), 0);
  TMutexLock guard(table->lock);
  EXPECT_EQ(table->created, kThreads * kRounds);
  // What stays in the table was flagged unused and leaves at the next creation.
  EXPECT_LE(table->entries.size(), static_cast<size_t>(2 * kThreads));
  for (const auto& [key, entry] : table->entries) EXPECT_TRUE(!entry || entry->IsUnused()) << key;
  table->entries.clear();
  EXPECT_EQ(classes.CreatedCount(), before);
}

}  // namespace
}  // namespace velmoran::testing
