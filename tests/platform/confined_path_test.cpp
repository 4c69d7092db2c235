#include "platform/confined_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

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

// Links inside the root: where they lead decides, whether the target exists yet or not.
TEST(ConfinedPath, FollowsEveryLinkInsideTheRoot) {
  TempDir dir;
  const std::string root = dir / "root";
  std::filesystem::create_directories(root + "/sub");
  std::filesystem::create_directory(dir / "outside");
  WriteFileText(root + "/file.txt", "x");
  struct Link {
    const char* name;
    std::string target;
  } links[] = {
      {"dangling", dir / "outside/new.txt"},      // a file that a write would create outside
      {"danglingdir", dir / "outside/newdir"},    // a folder that would be created outside
      {"relout", "../outside"},
      {"chain", "dangling"},                      // inside, but onward to outside
      {"later", root + "/not/yet"},               // dangling, but inside
      {"rel", "sub"},
      {"outandback", "../root/sub"},
      {"loop", "loop"},
      {"self", "."},
  };
  for (const auto& l : links) ASSERT_EQ(symlink(l.target.c_str(), (root + "/" + l.name).c_str()), 0) << l.name;
  ASSERT_EQ(symlink(root.c_str(), (dir / "rootlink").c_str()), 0);
  struct Case {
    std::string root;
    std::string relative;
    bool ok;
  } cases[] = {
      {root, "dangling", false},
      {root, "danglingdir/x.txt", false},
      {root, "relout/x", false},
      {root, "chain", false},
      {root, "later", true},
      {root, "later/deeper/x", true},
      {root, "rel/x", true},
      {root, "outandback/x", true},
      {root, "self/self/sub", true},
      {root, "loop", false},             // cannot be resolved: refused, not compared as text
      {root, "loop/x", false},
      {root, "file.txt/x", false},       // a name below a file cannot be resolved either
      {dir / "rootlink", "sub/x", true},  // a root reached through a link is still the root
      {dir / "rootlink", "dangling", false},
      // The root is resolved once and the parts walked from there, whatever way it is named.
      {root + "/sub/..", "rel/x", true},
      {root + "/sub/..", "relout/x", false},
      {root + "/", "sub/x", true},
      {root + "/rel", "x/y", true},           // a root that is a link inside another root
      {root + "/none/yet", "a/b", true},      // a root that does not exist yet
      {dir / "rootlink/rel", "../x", false},
      {root + std::string(1, '\0') + "/sub", "x", false},  // a root with a NUL names nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root + " + " + c.relative);
    std::string out;
    EXPECT_EQ(TryConfinedPath(c.root, c.relative, out), c.ok);
  }
  struct Inside {
    std::string path;
    bool inside;
  } paths[] = {
      {root + "/dangling", false},
      {root + "/sub/../dangling", false},
      {root + "/sub/../sub/x", true},
      {root + "/relout/../root/sub", false},  // through the link, ".." is outside's parent
      {dir / "rootlink/rel", true},
      {root + "/loop", false},
  };
  for (const auto& p : paths) EXPECT_EQ(IsPathInside(root, p.path), p.inside) << p.path;
  EXPECT_FALSE(std::filesystem::exists(dir / "outside/new.txt"));
}
