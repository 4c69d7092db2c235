// Rights checked by several threads at once on the records of one class: the class record's
// security object, made on first use, is made once and every thread evaluates that one.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "client/records/data_records_fixture.h"

namespace velmoran::test {
namespace {

TEST(RecordSecurityThreads, TheClassEvaluationIsMadeOnceForAllThreads) {
  TFakeRecordSession session;
  RefPtr<TDataClass> notes = NotesClass(session, 0);
  // The class grants the logged user the right to change; its evaluation is made anew on
  // the next check.
  SetClassAcl(*notes, "tester:w");
  constexpr size_t kThreads = 8;
  std::vector<RefPtr<TDataRecord>> records;
  for (size_t i = 0; i < kThreads; ++i) records.push_back(New<TDataRecord>(&session, notes.get(), nullptr));
  std::vector<TSecurity*> seen(kThreads, nullptr);
  std::vector<int> granted(kThreads, 0);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      for (int k = 0; k < 20; ++k) granted[i] += records[i]->CheckRightSilent("w", false) ? 1 : 0;
      seen[i] = notes->Security();
    });
  go = true;
  for (std::thread& t : threads) t.join();
  TSecurity* made = notes->Security();
  ASSERT_NE(made, nullptr);
  for (size_t i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(granted[i], 20);
    EXPECT_EQ(seen[i], made) << "one evaluation for every thread";
  }
  EXPECT_FALSE(records[0]->CheckRightSilent("d", false));
}

}  // namespace
}  // namespace velmoran::test
