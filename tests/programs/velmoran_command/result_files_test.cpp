#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/exception.h"
#include "programs/velmoran_command/result_files.h"
#include "support/temp_env.h"

namespace velmoran {
namespace {

namespace fs = std::filesystem;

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

TEST(ResultFiles, AResultPathEndingInErrorIsNotRemovedByItsOwnError) {
  testing::TempDir dir;
  const std::string result = dir / "res.error";
  WriteErrorFile(result, "e");
  EXPECT_EQ(testing::ReadFileText(result), "\xEF\xBB\xBF" "e");
  WriteResultFile(result, "r");
  EXPECT_EQ(testing::ReadFileText(result), "\xEF\xBB\xBF" "r");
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
