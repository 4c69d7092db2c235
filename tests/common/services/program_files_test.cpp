/*
 * Checks how the folder with a program's data files is derived from the folder of the program.
 * ProgramFilesDirOf joins the relative InstalledProgramFilesFolder to it and returns that folder
 * if it exists as a directory, otherwise the program's own folder. Each layout is built below a
 * new TempDir, so the result does not depend on what is installed.
 */
#include "common/services/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;
namespace fs = std::filesystem;

namespace {

// The value must be relative: joining an absolute path with fs::path's "/" operator would discard
// the program folder.
TEST(ProgramFilesTest, TheInstalledFolderLiesBesideTheProgramsFolder) {
  const std::string relative = InstalledProgramFilesFolder();
  ASSERT_FALSE(relative.empty());
  EXPECT_NE(relative.front(), '/') << relative;
  EXPECT_EQ(relative.back(), '/') << relative;
}

// Where the files are found for a program folder laid out as the case says.
TEST(ProgramFilesTest, FindsTheFilesOfAnInstalledProgramElseNextToTheProgram) {
  enum class Layout { Installed, BuildTree, InstalledNameIsAFile };
  struct Case {
    const char* name;
    Layout layout;
  };
  const Case cases[] = {
      {"installed: the data folder", Layout::Installed},
      {"build tree: the program's folder", Layout::BuildTree},
      {"a file in the data folder's place: the program's folder", Layout::InstalledNameIsAFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    const std::string programDir = root / "prefix/bin/";
    fs::create_directories(programDir);
    // The data folder, without its final "/".
    const fs::path installed = (fs::path(programDir) / InstalledProgramFilesFolder()).lexically_normal().parent_path();
    if (c.layout == Layout::Installed) fs::create_directories(installed);
    if (c.layout == Layout::InstalledNameIsAFile) {
      // Only the parent is created, which leaves the last name free for a plain file. A mere
      // existence check would wrongly accept it.
      fs::create_directories(installed.parent_path());
      WriteFileText(installed.string(), "not a folder");
    }
    const std::string found = ProgramFilesDirOf(programDir);
    if (c.layout == Layout::Installed) {
      // Free of "..", with the final "/" of every folder value.
      EXPECT_EQ(found, installed.string() + "/");
      EXPECT_EQ(found.find(".."), std::string::npos) << found;
      EXPECT_TRUE(found.starts_with(root.path() + "/prefix/")) << found;
    } else {
      EXPECT_EQ(found, programDir);
    }
  }
}

// An empty input stays empty instead of turning into a path relative to the working directory.
TEST(ProgramFilesTest, NoProgramFolderGivesNone) { EXPECT_EQ(ProgramFilesDirOf(""), ""); }

}  // namespace
