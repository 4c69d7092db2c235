#include "client/records/core/record_cache_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/confined_path.h"
#include "support/temp_env.h"

namespace velmoran::test {
namespace {

struct NameCase {
  const char* text;
  const char* expected;
};

TEST(RecordCachePath, FolderNamesFromOutsideTexts) {
  const NameCase cases[] = {
      {"Invoice 12", "Invoice 12"},
      {"a/b", "a/b"},                 // "/" nests
      {"a\\b", "a/b"},                // and so does "\"
      {"../../etc", "_/_/etc"},       // climbing becomes a harmless name
      {"..\\..\\etc", "_/_/etc"},
      {"/abs", "_/abs"},              // an absolute path becomes relative
      {"a//b/./c/", "a/_/b/_/c/_"},   // empty and "." components
      {"", "_"},
      {"  ..  ", "_"},                // trimmed first
      {"x:y*z?", "x_y_z_"},           // characters a file name cannot hold
      {"..a", "..a"},                 // only the exact names are replaced
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CacheFolderName(c.text), c.expected);
  }
}

TEST(RecordCachePath, SubFolderStaysBelowItsParent) {
  testing::TempDir dir;
  const std::string root = dir.path() + "/";
  for (const char* text : {"../../etc", "..", "/", "a/../../b"}) {
    SCOPED_TRACE(text);
    const std::string folder = CacheSubFolder(root, text);
    EXPECT_TRUE(IsPathInside(dir.path(), folder)) << folder;
    EXPECT_EQ(folder.back(), '/');
  }
  EXPECT_EQ(CacheSubFolder(root, "Invoices"), dir.path() + "/Invoices/");
}

TEST(RecordCachePath, LinkOutOfTheParentIsRefused) {
  testing::TempDir dir;
  testing::TempDir outside;
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / "escape").c_str()), 0);
  EXPECT_THROW(CacheSubFolder(dir.path(), "escape/x"), EPathConfinement);
}

}  // namespace
}  // namespace velmoran::test
