/*
 * Checks how the outcome of a run is left on disk: either a result file at the given path or an
 * error file beside it, whose name ErrorFilePath derives from that path. Each write puts a UTF-8
 * byte order mark before the text and takes away the other file, so a later outcome replaces an
 * earlier one. The tests work on real temporary folders, because links, a FIFO and a missing
 * folder decide what may be written or removed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/exception.h"
#include "programs/velmoran_command/result_files.h"
#include "support/temp_env.h"

namespace velmoran {
namespace {

namespace fs = std::filesystem;

// Only the last extension of the file name is replaced: res.tar.gz gives res.tar.error, res gets
// .error appended, and the dot in the folder a.b does not count.
TEST(ResultFiles, ErrorFilePath) {
  struct Case {
    std::string result, error;
  } cases[] = {
      {"/tmp/res.json", "/tmp/res.error"},
      {"/tmp/res", "/tmp/res.error"},
      {"/tmp/a.b/res", "/tmp/a.b/res.error"},
      {"/tmp/res.tar.gz", "/tmp/res.tar.error"},
      {"/tmp/res.error", "/tmp/res.error"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorFilePath(c.result), c.error) << c.result;
}

TEST(ResultFiles, EachWriteLeavesOnlyItsOwnFileWithTheByteOrderMark) {
  testing::TempDir dir;
  const std::string result = dir / "res.json";
  const std::string error = dir / "res.error";
  const std::string bom = "\xEF\xBB\xBF";

  WriteErrorFile(result, "Failed login to h:1 with bob/****");
  EXPECT_EQ(testing::ReadFileText(error), bom + "Failed login to h:1 with bob/****");
  EXPECT_FALSE(fs::exists(result));

  WriteResultFile(result, "{\"sum\":3,\"text\":\"\xC3\xA4\"}");
  EXPECT_EQ(testing::ReadFileText(result), bom + "{\"sum\":3,\"text\":\"\xC3\xA4\"}");
  EXPECT_FALSE(fs::exists(error));

  WriteErrorFile(result, "later failure");
  EXPECT_EQ(testing::ReadFileText(error), bom + "later failure");
  EXPECT_FALSE(fs::exists(result));

  // Nothing but the two files: no temporary file stays behind.
  EXPECT_EQ(testing::FolderEntries(dir.path()), (std::vector<std::string>{"res.error"}));
}

// Both paths are the same here, so removing the other file after a write would delete the text
// just written.
TEST(ResultFiles, AResultPathEndingInErrorIsNotRemovedByItsOwnError) {
  testing::TempDir dir;
  const std::string result = dir / "res.error";
  WriteErrorFile(result, "e");
  // The literal is in two parts because a hex escape takes in every hex digit that follows, and e
  // is one.
  EXPECT_EQ(testing::ReadFileText(result), "\xEF\xBB\xBF" "e");
  WriteResultFile(result, "r");
  EXPECT_EQ(testing::ReadFileText(result), "\xEF\xBB\xBF" "r");
}

// A result path that is a link of the user's: the result lands in the link's target and the
// link stays; removing the other file removes a link itself, never what it leads to, and
// leaves anything that is no file or link alone.
TEST(ResultFiles, ALinkIsWrittenThroughAndRemovedItselfOnly) {
  testing::TempDir dir;
  testing::TempDir elsewhere;
  const std::string target = elsewhere / "kept.json";
  const std::string result = dir / "res.json";
  ASSERT_EQ(::symlink(target.c_str(), result.c_str()), 0);
  WriteResultFile(result, "r");
  EXPECT_EQ(testing::ReadFileText(target), "\xEF\xBB\xBF" "r");
  EXPECT_TRUE(fs::is_symlink(result));

  WriteErrorFile(result, "e");
  EXPECT_FALSE(fs::exists(fs::symlink_status(result))) << "the link is removed";
  EXPECT_EQ(testing::ReadFileText(target), "\xEF\xBB\xBF" "r") << "its target is not";

  const std::string fifo = dir / "res.error";
  // The error file written above still has this name, and mkfifo fails on a name that exists.
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteResultFile(result, "r");
  EXPECT_TRUE(fs::is_fifo(fifo)) << "a FIFO is not removed";
  EXPECT_THROW(WriteErrorFile(result, "e"), EInOutError);
  EXPECT_TRUE(fs::is_fifo(fifo)) << "nor replaced";
}

TEST(ResultFiles, AFolderThatTakesNoFileRaisesAndKeepsTheOtherFile) {
  testing::TempDir dir;
  const std::string result = dir / "res.json";
  WriteResultFile(result, "kept");
  EXPECT_THROW(WriteErrorFile(dir / "missing/res.json", "x"), EInOutError);
  EXPECT_EQ(testing::ReadFileText(result), "\xEF\xBB\xBF" "kept");
}

}  // namespace
}  // namespace velmoran
