// An application changed while the test server is down, as the README has a user do: the
// server gives each file its source file's time, so that the next run after the restart
// fetches a file changed at a later time, and runs the new code; a file replaced by one of an
// older time (cp -p, an unpacked archive) is not fetched, since the client compares the
// times only. On a copy of the sample folder, under one HOME for all runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

namespace fs = std::filesystem;

constexpr const char kPassword[] = "edited-app-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

// Demo.Hello's main file with the application's name in its result changed to `name`.
std::string HelloNamed(const std::string& original, const std::string& name) {
  const std::string from = "app: \"Demo.Hello\"";
  const size_t at = original.find(from);
  EXPECT_NE(at, std::string::npos) << "Demo.Hello's result names no application";
  std::string text = original;
  if (at != std::string::npos) text.replace(at, from.size(), "app: \"" + name + "\"");
  return text;
}

TEST(EditedApplication, AChangeMadeBeforeARestartRuns) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  velmoran::testing::TempDir sample;
  fs::copy(SampleFolder(), sample.path(), fs::copy_options::recursive);
  const fs::path main = fs::path(sample.path()) / "files/Demo.Hello/index.mjs";
  const std::string original = velmoran::testing::ReadFileText(main);
  const std::unique_ptr<test::TAppRun> run = test::NewAppRun();
  // The server started on the sample folder as it is now; one run of Demo.Hello.
  const auto runHello = [&] {
    const auto server = test::StartSampleServer({kPassword, false}, sample.path());
    test::RunSampleApp(*run, *server, kPassword, "Demo.Hello", R"({"count":2,"values":[1,2]})");
    test::ExpectEnded(*run, 0);
  };
  const auto result = [](const std::string& name) {
    return std::string(kBom) + R"({"app":")" + name + R"(","count":2,"sum":3})";
  };
  runHello();
  EXPECT_EQ(run->Result(), result("Demo.Hello"));

  // Changed, with a time later than the copy the client keeps.
  const fs::file_time_type fetched = fs::last_write_time(main);
  velmoran::testing::WriteFileText(main, HelloNamed(original, "Demo.Hello edited"));
  fs::last_write_time(main, fetched + std::chrono::seconds(2));
  runHello();
  EXPECT_EQ(run->Result(), result("Demo.Hello edited")) << "the changed file was not fetched";

  // Replaced by a file of an older time: the client keeps its copy.
  velmoran::testing::WriteFileText(main, HelloNamed(original, "Demo.Hello older"));
  fs::last_write_time(main, fetched);
  runHello();
  EXPECT_EQ(run->Result(), result("Demo.Hello edited"));
}

}  // namespace
