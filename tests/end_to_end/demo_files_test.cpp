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

// Runs the application once against a sample server, handing it a work directory and two library
// paths as JSON, then compares the exit code, standard error, the result and the bytes of the file
// left in that directory.
constexpr const char kPassword[] = "sample-run-password";
// Debian's multiarch path on x86-64; other layouts keep libm elsewhere.
constexpr const char kLibm[] = "/lib/x86_64-linux-gnu/libm.so.6";

TEST(DemoFiles, WritesWhatItDidWithPathsFilesAndLibraries) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false});
  // Made before the start because the arguments need its home directory.
  const auto run = test::NewAppRun();
  const std::string work = run->home / "work";
  std::filesystem::create_directories(work);
  // The paths enter the JSON unescaped, so they must hold no quotes or backslashes.
  test::RunSampleApp(*run, *server, kPassword, "Demo.Files",
                     std::string(R"({"dir":")") + work + R"(","libm":")" + kLibm + R"(","sample":")" +
                         VELMORAN_NATIVE_SAMPLE + R"("})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";
  // An exact match, byte order mark and member order included. The 13 bytes are the text's 13
  // characters at one byte each; UTF-8 would take 19, as six letters need two.
  EXPECT_EQ(run->Result(),
            "\xEF\xBB\xBF"
            R"({"join":"data/sub/notes.txt","resolve":"/srv/data/x.json","ext":".txt","list":["lines.txt"],)"
            R"("isDir":true,"text":"žluťoučký kůň","bytes":13,"lines":["first line","second line"],"cos":1,"sum":10,)"
            R"("length":4})");
  // The text is stored in windows-1250.
  EXPECT_EQ(velmoran::testing::ReadFileText(work + "/texts/cp1250.txt"), "\x9Elu\x9Dou\xE8k\xFD k\xF9\xF2");
}

}  // namespace
