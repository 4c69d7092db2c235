/*
 * Runs CopyMissingModules on temporary folders and checks the copies, the two callbacks and the
 * modes of the folders made. The call returns a thread, and each test joins it before looking at
 * the target or at what the callbacks stored. A module is a folder directly under the source, and
 * one that the target already has is skipped.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "programs/velmoran_command/system_modules.h"
#include "support/temp_env.h"

namespace velmoran {
namespace {

namespace fs = std::filesystem;

TEST(SystemModules, OnlyMissingModulesAreCopiedWholeAndDoneIsAlwaysCalled) {
  testing::TempDir dir;
  const std::string source = dir / "setup/node_modules";
  const std::string target = dir / "apps/node_modules";
  fs::create_directories(source + "/alpha/lib");
  fs::create_directories(source + "/beta");
  testing::WriteFileText(source + "/alpha/lib/index.js", "export default 1;");
  testing::WriteFileText(source + "/beta/package.json", "{}");
  // A plain file beside the module folders is neither copied nor reported, as the progress and the
  // target's entries show below.
  testing::WriteFileText(source + "/README", "not a module");
  // beta is there already (even empty): it stays as it is.
  fs::create_directories(target + "/beta");
  // A copy an earlier run left unfinished is replaced.
  fs::create_directories(target + "/.alpha.copying/stale");

  std::vector<std::string> progress;
  int done = 0;
  std::thread copier = CopyMissingModules(
      source, target, [&](const std::string& module) { progress.push_back(module); }, [&] { ++done; });
  // The callbacks change progress and done by reference without a lock, so both may be read only
  // after the join.
  copier.join();

  EXPECT_EQ(progress, std::vector<std::string>{"alpha"});
  EXPECT_EQ(done, 1);
  EXPECT_EQ(testing::ReadFileText(target + "/alpha/lib/index.js"), "export default 1;");
  EXPECT_EQ(testing::FolderEntries(target), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_TRUE(fs::is_empty(target + "/beta"));

  // Nothing left to copy: done all the same.
  progress.clear();
  CopyMissingModules(source, target, [&](const std::string& module) { progress.push_back(module); }, [&] { ++done; })
      .join();
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(done, 2);
}

// The folder of the copies and its missing parents are the user's alone, whatever the umask.
TEST(SystemModules, TheFoldersMadeForTheCopiesArePrivate) {
  testing::TempDir dir;
  const std::string source = dir / "setup/node_modules";
  fs::create_directories(source + "/alpha");
  testing::WriteFileText(source + "/alpha/index.js", "export default 1;");
  // With a umask of 0 a folder keeps exactly the mode it was made with, so a request for 0777
  // would show as 0777 below. The mask belongs to the whole process and is put back only after the
  // copying thread has ended.
  const mode_t oldMask = umask(0);
  CopyMissingModules(source, dir / "apps/cache/node_modules", nullptr, nullptr).join();
  umask(oldMask);
  EXPECT_EQ(testing::ReadFileText(dir / "apps/cache/node_modules/alpha/index.js"), "export default 1;");
  for (const std::string& made : {dir / "apps", dir / "apps/cache", dir / "apps/cache/node_modules"}) {
    struct stat st {};
    ASSERT_EQ(lstat(made.c_str(), &st), 0) << made;
    // The mask 07777 drops the file type and keeps the set-id and sticky bits beside the
    // permissions.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
  }
}

TEST(SystemModules, AMissingSourceCopiesNothing) {
  testing::TempDir dir;
  int done = 0;
  CopyMissingModules(dir / "none", dir / "target", nullptr, [&] { ++done; }).join();
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(fs::exists(dir / "target"));
}

}  // namespace
}  // namespace velmoran
