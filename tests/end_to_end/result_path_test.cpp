// The result path as a user may give it: a link of the user's own is written through (the
// result lands in the file it leads to, the link stays), and a FIFO, a folder or a link to a
// device is refused before the login with exit code 2, left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
namespace fs = std::filesystem;

namespace {

constexpr const char kPassword[] = "result-path-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";
constexpr const char kArguments[] = R"({"count":2,"values":[1,2]})";

TEST(ResultPath, ALinkOfTheUsersIsWrittenThrough) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  std::unique_ptr<test::TAppRun> run = test::NewAppRun();
  velmoran::testing::TempDir elsewhere;
  const std::string target = elsewhere / "result.json";
  ASSERT_EQ(::symlink(target.c_str(), run->out.c_str()), 0);
  test::RunSampleApp(*run, *server, kPassword, "Demo.Hello", kArguments);
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(velmoran::testing::ReadFileText(target), std::string(kBom) + R"({"app":"Demo.Hello","count":2,"sum":3})");
  EXPECT_TRUE(fs::is_symlink(run->out)) << "the link stays";
  EXPECT_EQ(velmoran::testing::FolderEntries(elsewhere.path()), std::vector<std::string>{"result.json"});
}

TEST(ResultPath, WhatIsNoFileIsRefusedBeforeTheLogin) {
  const auto server = test::StartSampleServer({kPassword});
  // The null device, reached only through the link the case makes.
  const std::string nullDevice = fs::path("/dev") / "null";
  struct Case {
    const char* what;
    fs::file_type type;  // what the result path is after the run, as before it
  } cases[] = {{"fifo", fs::file_type::fifo}, {"folder", fs::file_type::directory}, {"link", fs::file_type::symlink}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<test::TAppRun> run = test::NewAppRun();
    switch (c.type) {
      case fs::file_type::fifo:
        ASSERT_EQ(::mkfifo(run->out.c_str(), 0600), 0);
        break;
      case fs::file_type::directory:
        ASSERT_EQ(::mkdir(run->out.c_str(), 0700), 0);
        break;
      default:
        ASSERT_EQ(::symlink(nullDevice.c_str(), run->out.c_str()), 0);
        break;
    }
    const size_t before = server->Requests().size();
    test::RunSampleApp(*run, *server, kPassword, "Demo.Hello", kArguments);
    test::ExpectEnded(*run, 2);
    const std::string complaint = "ERROR: 'out: " + run->out + "' is not a regular file.";
    EXPECT_NE(run->process.output.find(complaint), std::string::npos) << run->process.output;
    EXPECT_EQ(server->Requests().size(), before) << "no login";
    EXPECT_EQ(fs::symlink_status(run->out).type(), c.type);
    EXPECT_FALSE(fs::exists(run->error));
  }
}

}  // namespace
