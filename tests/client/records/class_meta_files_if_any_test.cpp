#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "client/records/classes/class_meta_files.h"
#include "platform/confined_path.h"
#include "platform/exception.h"
#include "platform/known_folders.h"
#include "support/temp_env.h"

namespace velmoran::test {
namespace {

using velmoran::testing::ScopedEnv;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

// A cached file that may be there or not: only a regular file with content is read (and
// deciphered); nothing, an empty file, a folder and a link (whatever it leads to) give
// the empty text.
TEST(ClassMetaFilesIfAny, OnlyARegularFileWithContentIsRead) {
  ScopedEnv env{{"VELMORAN_FILE_KEY", std::string("0123456789abcdef0123456789ABCDEF")},
                {"VELMORAN_PASSWORD_IV", std::string("fedcba9876543210")}};
  TempDir dir;
  WriteFileText(dir / "plain.js", "let a = 1;");
  WriteFileText(dir / "enciphered.js", EncodeClassText("let b = 2;", false));
  WriteFileText(dir / "empty.js", "");
  ASSERT_EQ(symlink((dir / "plain.js").c_str(), (dir / "link.js").c_str()), 0);
  ASSERT_TRUE(std::filesystem::create_directory(dir / "folder.js"));
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"plain.js", "let a = 1;"}, {"enciphered.js", "let b = 2;"}, {"empty.js", ""},
      {"link.js", ""},            {"folder.js", ""},               {"missing.js", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadClassFileIfAny(dir / c.name), c.text) << c.name;
}

// A class folder that was used before and then replaced by a link is refused at the next
// use: by the folder's name when the link leads out of the classes folder, and by the
// making of the folder (in the private cache tree) wherever it leads.
TEST(ClassMetaFilesIfAny, AClassFolderReplacedByALinkIsRefusedAtItsNextUse) {
  TempDir root, outside;
  SetPrivateFolderTrees({root.path()});
  const std::string folder = ClassFolder(root.path(), "Order");
  ForceClassFolder(folder);
  ForceClassFolder(folder);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(symlink(outside.path().c_str(), (root / "Classes/Order").c_str()), 0);
  EXPECT_THROW(ClassFolder(root.path(), "Order"), EPathConfinement);
  EXPECT_THROW(ForceClassFolder(folder), EInOutError);
  // A link that stays inside passes the name, but is no folder of the cache either.
  ASSERT_TRUE(std::filesystem::create_directory(root / "Classes/Other"));
  std::filesystem::remove(root / "Classes/Order");
  ASSERT_EQ(symlink((root / "Classes/Other").c_str(), (root / "Classes/Order").c_str()), 0);
  EXPECT_EQ(ClassFolder(root.path(), "Order"), folder);
  EXPECT_THROW(ForceClassFolder(folder), EInOutError);
  SetPrivateFolderTrees({});
}

}  // namespace
}  // namespace velmoran::test
