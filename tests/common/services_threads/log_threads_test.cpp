// Records logged from several threads at once, written at once or buffered.
#include "common/services/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/services/log_fixture.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::TempDir;
using velmoran::testing_support::MakeLog;
using velmoran::testing_support::Texts;

TEST(Log, ThreadsLoseNoRecords) {
  TempDir dir;
  for (bool buffered : {false, true}) {
    SCOPED_TRACE(buffered);
    // Both rounds use the same folder, and each expects only its own records, so the third
    // argument differs between them.
    auto log = MakeLog(dir, {{llError}, 10, buffered}, buffered ? "b" : "");
    constexpr int kThreads = 4, kRecords = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kRecords; ++i) log->Log("t" + std::to_string(t) + " r" + std::to_string(i));
      });
    for (auto& th : threads) th.join();
    // Saving after the joins means no thread is still adding records when the file is read back.
    log->Save();
    auto texts = Texts(log->FileName());
    EXPECT_EQ(texts.size(), static_cast<size_t>(kThreads * kRecords));
    // The whole text must match, as "t3 r99\r\n" does, so two records run together fail even where
    // the count of 400 is right.
    for (const auto& t : texts) EXPECT_TRUE(std::regex_match(t, std::regex("t\\d r\\d+\r\n"))) << t;
  }
}
