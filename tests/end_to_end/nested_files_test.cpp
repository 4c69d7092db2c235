// An application whose files lie in sub-folders, run by the program against the sample
// system: every file is fetched into its place below the application's cache folder, the
// modules of "lib/" and "lib/text/" are imported from there, and the empty file of
// "assets/" arrives empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "nested-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

// The regular file whose path ends with the relative path, anywhere below the folder; ""
// when there is none.
std::string FileEndingWith(const std::string& folder, const std::string& relative) {
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file() && it->path().generic_string().ends_with("/" + relative)) return it->path().string();
  return {};
}

TEST(NestedFiles, AnApplicationImportsModulesOfItsSubFolders) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Nested", R"({"name":"nested"})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) + R"({"app":"Demo.Nested","greeting":"Hello, nested!"})");
  EXPECT_EQ(run->Error(), "");

  // Each file in its place, in one cache folder of the application.
  const std::string main = FileEndingWith(run->home.path(), "Demo/Nested/index.mjs");
  ASSERT_FALSE(main.empty()) << "the main file was not fetched";
  const std::string folder = main.substr(0, main.size() - std::string("index.mjs").size());
  for (const char* relative : {"lib/util.mjs", "lib/text/words.mjs", "assets/empty.txt"}) {
    SCOPED_TRACE(relative);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + relative));
  }
  std::error_code sizeError;
  EXPECT_EQ(std::filesystem::file_size(folder + "assets/empty.txt", sizeError), 0u);
  EXPECT_FALSE(sizeError) << sizeError.message();
}

}  // namespace
