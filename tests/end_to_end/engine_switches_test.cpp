// The switches that ask the script engine to confine file access, which this engine cannot
// do: in every form they refuse the run before the login, so that a user who asked for a
// restriction never gets a run with full file access.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "platform/file_access_switches.h"

using namespace velmoran;
namespace fs = std::filesystem;

namespace {

constexpr const char kPassword[] = "switches-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

// The files below the run's home other than its arguments file, its error file and its log:
// what the run fetched from the server or wrote for the application.
std::vector<std::string> FilesBesideTheArguments(const test::TAppRun& run) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(run.home.path()))
    if (entry.is_regular_file() && entry.path() != run.in && entry.path() != run.error &&
        !entry.path().filename().string().starts_with("velmoran.command.log"))
      files.push_back(entry.path().string());
  return files;
}

TEST(EngineSwitches, FileAccessSwitchesRefuseTheRunBeforeTheLogin) {
  const auto server = test::StartSampleServer({kPassword});
  const std::vector<std::vector<std::string>> cases = {
      {"-allow-fs-read", "/tmp"},
      {"-Allow-Fs-Write=/tmp"},
      {"-allow-fs-write", "/tmp", "-ALLOW-FS-READ", "/var", "-ide"},
      // Given last, without its path.
      {"-ide", "-allow-fs-read"},
      // The engine's own spelling, with two dashes.
      {"--allow-fs-read", "/tmp"},
      {"--allow-fs-write=/tmp"},
  };
  for (const std::vector<std::string>& switches : cases) {
    SCOPED_TRACE(::testing::PrintToString(switches));
    // An arguments file that is no JSON: read, it would be complained of.
    const auto run = test::RunSampleApp(*server, kPassword, "Demo.Hello", "{not json", switches);
    test::ExpectEnded(*run, 2);
    const std::string& log = run->process.output;
    EXPECT_NE(log.find(std::string("ERROR: ") + kFileAccessSwitchesRefused), std::string::npos) << log;
    EXPECT_EQ(log.find("'in: "), std::string::npos) << "the arguments file was read:\n" << log;
    EXPECT_EQ(run->Error(), std::string(kBom) + kFileAccessSwitchesRefused);
    EXPECT_FALSE(fs::exists(run->out));
    EXPECT_TRUE(server->Requests().empty()) << "a request reached the server";
    EXPECT_EQ(FilesBesideTheArguments(*run), std::vector<std::string>{}) << "the run fetched or wrote files";
    EXPECT_EQ(run->process.errors, "");
  }
}

// The refusal reads the parameters the engine would read, where the password's value is
// hidden: a password that begins like the switch logs in and runs.
TEST(EngineSwitches, AHiddenPasswordThatReadsLikeTheSwitchIsNoSwitch) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const std::string password = "-allow-fs-read";
  const auto server = test::StartSampleServer({password});
  auto run = test::NewAppRun();
  velmoran::testing::WriteFileText(run->in, R"({"count":1,"values":[4]})");
  run->process = test::RunSample(*server, {run->home.path(), "", {}, run->user},
                                 {"-app", "Demo.Hello", "-in", run->in, "-out", run->out, "-password", password});
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) + R"({"app":"Demo.Hello","count":1,"sum":4})");
}

}  // namespace
