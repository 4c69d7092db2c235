// The sample application Demo.Files run by the program: paths, a text file in windows-1250,
// consecutive lines and native calls, all in the result file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "sample-run-password";
constexpr const char kLibm[] = "/lib/x86_64-linux-gnu/libm.so.6";

TEST(DemoFiles, WritesWhatItDidWithPathsFilesAndLibraries) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  ServerOptions options;
  options.store = true;
  TestServer server(options);
  LoadSample(server, {kPassword, false});

  velmoran::testing::TempDir home;
  const std::string work = home / "work", in = home / "args.json", out = home / "result.json";
  std::filesystem::create_directories(work);
  velmoran::testing::WriteFileText(in, std::string(R"({"dir":")") + work + R"(","libm":")" + kLibm +
                                           R"(","sample":")" + VELMORAN_NATIVE_SAMPLE + R"("})");
  const test::TProcessResult run =
      test::RunSample(server, test::TSampleRun{home.path(), kPassword}, {"-app", "Demo.Files", "-in", in, "-out", out});

  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timedOut) << run.output;
  test::ExpectNoFaultReport(run);
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_EQ(velmoran::testing::ReadFileText(out),
            "\xEF\xBB\xBF"
            R"({"join":"data/sub/notes.txt","resolve":"/srv/data/x.json","ext":".txt","list":["lines.txt"],)"
            R"("isDir":true,"text":"žluťoučký kůň","bytes":13,"lines":["first line","second line"],"cos":1,"sum":10,)"
            R"("length":4})");
  // The text is stored in windows-1250.
  EXPECT_EQ(velmoran::testing::ReadFileText(work + "/texts/cp1250.txt"), "\x9Elu\x9Dou\xE8k\xFD k\xF9\xF2");
}

}  // namespace
