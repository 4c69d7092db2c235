#include "platform/confined_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::TempDir;

TEST(ConfinedPath, JoinsAndRefuses) {
  TempDir dir;
  const std::string root = dir.path();
  struct Case {
    std::string relative;
    bool ok;
    std::string expected;  // relative to root
  } cases[] = {
      {"a/b.txt", true, "/a/b.txt"},
      {"a\\b.txt", true, "/a/b.txt"},
      {"./a//b", true, "/a/b"},
      {"", false, ""},
      {"./", false, ""},
      {"a..b", true, "/a..b"},
      {"../x", false, ""},
      {"..\\x", false, ""},
      {"a/../../x", false, ""},
      {"a/..", false, ""},
      {"/etc/x", false, ""},
      {"\\etc\\x", false, ""},
      {std::string("a\0b", 3), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    std::string out;
    EXPECT_EQ(TryConfinedPath(root, c.relative, out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, root + c.expected);
      EXPECT_EQ(ConfinedPath(root, c.relative), root + c.expected);
    } else {
      EXPECT_THROW(ConfinedPath(root, c.relative), EPathConfinement);
    }
  }
}

TEST(ConfinedPath, RefusesLinkOutOfRoot) {
  TempDir dir;
  std::filesystem::create_directory(dir / "root");
  ASSERT_EQ(symlink("/etc", (dir / "root/out").c_str()), 0);
  std::string out;
  EXPECT_FALSE(TryConfinedPath(dir / "root", "out/passwd", out));
  EXPECT_FALSE(IsPathInside(dir / "root", dir / "other"));
  EXPECT_TRUE(IsPathInside(dir / "root", dir / "root/x/y"));
  // A sibling whose name only begins like the root is outside.
  EXPECT_FALSE(IsPathInside(dir / "root", dir / "rootx"));
}
