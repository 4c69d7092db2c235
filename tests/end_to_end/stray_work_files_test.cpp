// What killed runs leave beside their local copies is removed by later runs, and never what
// a run at work holds: the work files and folders of fetches (".~fetch-*") beside an
// application's files, and the temporary files of writes of a class module's code cache.
// Runs that share a HOME run at the same time and stay exact.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/services/enciphered_text.h"
#include "end_to_end/sample_run.h"
#include "support/lock_holder.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "stray-work-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";
constexpr const char kArguments[] = R"({"count":2,"values":[1,2]})";
constexpr const char kResult[] = R"({"app":"Demo.Hello","count":2,"sum":3})";

using velmoran::testing::ReadFileText;
using velmoran::testing::FolderEntries;
using velmoran::testing::TLockHolder;
using velmoran::testing::WriteFileText;

// The names below `home` that hold the text.
std::vector<std::string> NamesWith(const std::string& home, const std::string& text) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
    if (entry.path().filename().string().find(text) != std::string::npos) found.push_back(entry.path().string());
  return found;
}

TEST(StrayWorkFiles, WhatKilledRunsLeftIsRemovedByALaterRun) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, false});
  auto run = test::NewAppRun();
  test::RunSampleApp(*run, *server, kPassword, "Demo.Hello", kArguments);
  test::ExpectEnded(*run, 0);

  // Beside the application's files: a fetched file, its write's temporary, an unpacked work
  // folder (with a link to a file outside in it), a work file at work and a link.
  const std::string app = run->home / "Documents/Sample/demo/Apps/Demo/Hello";
  const std::string outside = run->home / "outside.txt";
  WriteFileText(outside, "kept");
  ASSERT_EQ(FolderEntries(app), (std::vector<std::string>{"index.mjs", "sum.mjs"}));
  WriteFileText(app + "/.~fetch-{6F1C0B7E-0D7B-4C8C-9A51-3E1B2D4C5A61}", "fetched");
  ASSERT_EQ(chmod((app + "/.~fetch-{6F1C0B7E-0D7B-4C8C-9A51-3E1B2D4C5A61}").c_str(), 0400), 0);
  WriteFileText(app + "/.~fetch-{0A2B4C6D-8E0F-4A1B-9C2D-3E4F5A6B7C8D}.tmp-Ab3xY9", "part");
  const std::string unpacked = app + "/.~fetch-{11111111-2222-4333-8444-555555555555}";
  std::filesystem::create_directories(unpacked + "/3/lib");
  WriteFileText(unpacked + "/3/lib/util.mjs", "export {};");
  ASSERT_EQ(symlink(outside.c_str(), (unpacked + "/3/lib/link").c_str()), 0);
  const std::string atWork = ".~fetch-{99999999-8888-4777-8666-555555555555}";
  WriteFileText(app + "/" + atWork, "at work");
  const TLockHolder fetchAtWork(app + "/" + atWork);
  ASSERT_TRUE(fetchAtWork.Locked());
  const std::string link = ".~fetch-{77777777-6666-4555-8444-333333333333}";
  ASSERT_EQ(symlink(outside.c_str(), (app + "/" + link).c_str()), 0);

  // Beside every class module's accepted cache: a killed write's temporary; beside the
  // first, one whose writer is at work too.
  const std::vector<std::string> caches = NamesWith(run->home.path(), "class.mjs.cache");
  ASSERT_GE(caches.size(), 5u);
  for (const std::string& cache : caches) WriteFileText(cache + ".tmp-Stal3x", "left by a killed write");
  WriteFileText(caches[0] + ".tmp-Work4x", "being written");
  const TLockHolder cacheAtWork(caches[0] + ".tmp-Work4x");
  ASSERT_TRUE(cacheAtWork.Locked());

  test::RunSampleApp(*run, *server, kPassword, "Demo.Hello", kArguments);
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) + kResult);
  EXPECT_EQ(FolderEntries(app), (std::vector<std::string>{link, atWork, "index.mjs", "sum.mjs"}));
  EXPECT_EQ(ReadFileText(outside), "kept") << "no link was followed";
  EXPECT_EQ(NamesWith(run->home.path(), ".tmp-Stal3x"), std::vector<std::string>{});
  EXPECT_EQ(NamesWith(run->home.path(), ".tmp-Work4x"), std::vector<std::string>{caches[0] + ".tmp-Work4x"});
}

// Fifty runs at once in one fresh HOME: each fetches, sweeps and writes beside the others,
// and each ends with the exact result; no work file stays. (Run alone, as
// StrayWorkFiles.FiftyRunsAtOnceOnOneHomeStayExact, for its memory: tests/CMakeLists.txt.)
TEST(StrayWorkFiles, DISABLED_FiftyRunsAtOnceOnOneHomeStayExact) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  constexpr size_t kRuns = 50;
  const auto server = test::StartSampleServer({kPassword, false, false});
  velmoran::testing::TempDir home;
  const std::string in = home / "args.json";
  WriteFileText(in, kArguments);
  std::vector<test::TProcessResult> results(kRuns);
  {
    std::vector<std::thread> runs;
    for (size_t i = 0; i < kRuns; ++i)
      runs.emplace_back([&, i] {
        const std::string out = home / ("result" + std::to_string(i) + ".json");
        results[i] = test::RunSample(*server, {home.path(), kPassword}, {"-app", "Demo.Hello", "-in", in, "-out", out});
      });
    for (std::thread& t : runs) t.join();
  }
  for (size_t i = 0; i < kRuns; ++i) {
    SCOPED_TRACE(i);
    const test::TProcessResult& r = results[i];
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    test::ExpectNoFaultReport(r);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(ReadFileText(home / ("result" + std::to_string(i) + ".json")), std::string(kBom) + kResult) << r.output;
  }
  EXPECT_EQ(NamesWith(home.path(), ".~fetch-"), std::vector<std::string>{});
  EXPECT_EQ(NamesWith(home.path(), ".tmp-"), std::vector<std::string>{});
  const std::string app = home / "Documents/Sample/demo/Apps/Demo/Hello";
  EXPECT_EQ(FolderEntries(app), (std::vector<std::string>{"index.mjs", "sum.mjs"}));
  // The one copy is whole: kept enciphered (after a byte-order mark), it deciphers to the sample's text.
  std::string copy = ReadFileText(app + "/index.mjs");
  ASSERT_EQ(copy.rfind(kBom, 0), 0u);
  EXPECT_EQ(DecipherText(copy.substr(3), kEncipheredModuleMarker, "index.mjs"),
            ReadFileText(testserver::SampleFolder() + "/files/Demo.Hello/index.mjs"));
}

}  // namespace
