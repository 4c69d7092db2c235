// The script class __path on Linux: combining, resolving, listing, attributes, times,
// temporary names and the user's folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app_engine_fixture.h"
#include "client/script_api/system/path_js.h"
#include "script_class_rows.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;
using velmoran::testing::ScopedEnv;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

// The initialiser runs before main, so the registration is in place before any test starts.
// Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool kRegistered = velmoran::testing::AddAppEngineRegistration(
    [](Tv8Engine* engine) { velmoran::testing::RegisterScriptClassRows(*engine, {"__path"}); });

class PathClassTest : public AppEngineTest {
protected:
  // The expression's value, or "error: " and the message it raised.
  std::string Try(const std::string& expression) {
    // String() turns booleans into "true" or "false" and would join an array with bare commas,
    // which is why the listing tests wrap their calls in JSON.stringify. Since errors become text
    // too, one table can hold values and failures.
    return Eval<std::string>("(() => { try { return String(" + expression +
                             "); } catch (e) { return 'error: ' + e.message; } })()");
  }
  // Nothing is escaped, so the text must not contain a single quote or a backslash.
  static std::string Quoted(const std::string& text) { return "'" + text + "'"; }
};

TEST_F(PathClassTest, SplitsAndCombines) {
  // The four backslashes in the first case reach the script as two and stand for one in its
  // string, so a\b.txt is joined as a/b.txt. A later absolute part replaces what precedes it. An
  // extension starts at the last dot of the last component, and a dot that begins the name does
  // not count, so .profile has none. changeext takes the new extension with or without its dot.
  const struct {
    const char* expression;
    const char* value;
  } cases[] = {
      {"__path.join('/data', 'a\\\\b.txt')", "/data/a/b.txt"},
      {"__path.join('/x', '/y')", "/y"},
      {"__path.join('a', 'b', 'c.js')", "a/b/c.js"},
      {"__path.join()", ""},
      {"__path.dir('/a/b/c.txt')", "/a/b"},
      {"__path.dir('/c.txt')", "/"},
      {"__path.dir('c.txt')", ""},
      {"__path.fileName('/a/b/c.txt')", "c.txt"},
      {"__path.fileName('/a/b/c.txt', true)", "c"},
      {"__path.root('/a/b')", "/"},
      {"__path.root('a/b')", ""},
      {"__path.ext('/a/b/c.tar.gz')", ".gz"},
      {"__path.ext('/a.b/c')", ""},
      {"__path.ext('/a/.profile')", ""},
      {"__path.changeext('/a/c', 'txt')", "/a/c.txt"},
      {"__path.changeext('/a/c.js', '.ts')", "/a/c.ts"},
      {"__path.isAbsolute('/a')", "true"},
      {"__path.isRelative('/a')", "false"},
      {"__path.isRelative('a')", "true"},
      {"__path.separator", "/"},
      {"__path.delimiter", ":"},
      {"new __path()", "error: Cannot create Path object. Use Path's static members instead."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Try(c.expression), c.value);
  }
}

// A relative path is taken from the running script's folder and normalised.
TEST_F(PathClassTest, ResolvesAgainstTheScriptFolder) {
  // The script folder is learned from resolving a bare name, so the test does not depend on where
  // that folder is.
  const std::string folder = Try("__path.dir(__path.resolve('x.js'))");
  // The next two expectations are built from this value, and an "error: " text would fail here
  // first.
  ASSERT_TRUE(folder.starts_with("/")) << folder;
  // With a script folder of /s/t, "../x.js" becomes /s/x.js.
  EXPECT_EQ(Try("__path.resolve('../x.js')"), std::filesystem::path(folder).parent_path().string() + "/x.js");
  EXPECT_EQ(Try("__path.resolve('sub/../y.js')"), folder + "/y.js");
  // An absolute path ignores the script folder but is still normalised: "." is dropped and ".."
  // cancels b, which leaves /a/c.
  EXPECT_EQ(Try("__path.resolve('/a/./b/../c')"), "/a/c");
}

// Only files, with their folder, that match the pattern; "." is the current folder.
TEST_F(PathClassTest, ListsTheFilesOfAFolder) {
  TempDir dir;
  WriteFileText(dir / "a.js", "");
  WriteFileText(dir / "b.txt", "");
  // The folder's name matches "*.js" on purpose, so only the restriction to files can keep it out
  // of the results.
  std::filesystem::create_directories(dir / "sub.js");
  // Left open on purpose: each use below adds the remaining arguments and the closing brackets.
  const std::string list = "JSON.stringify(__path.readdir(" + Quoted(dir.path());
  // Sorted because a directory has no guaranteed order. In the expected text "/" binds tighter
  // than "+", so each path is complete before the quotes are added around it.
  EXPECT_EQ(Try(list + ").sort())"), "[\"" + dir / "a.js" + "\",\"" + dir / "b.txt" + "\"]");
  EXPECT_EQ(Try(list + ", '*.js'))"), "[\"" + dir / "a.js" + "\"]");
  EXPECT_EQ(Try(list + ", ''))").find("sub.js"), std::string::npos);
  // The current folder belongs to the whole process. It is put back before the result is checked
  // and before the temporary folder goes out of scope.
  const std::filesystem::path current = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::string here = Try("JSON.stringify(__path.readDir('.', '*.txt'))");
  std::filesystem::current_path(current);
  // The folder stays as the caller wrote it, so "." gives "./b.txt" and not an absolute path.
  EXPECT_EQ(here, "[\"./b.txt\"]");
  EXPECT_EQ(Try("__path.readdir(" + Quoted(dir / "missing") + ")").rfind("error: Cannot list the folder", 0), 0u);
}

// Names that begin with "." are files like any other: "*" and an empty pattern list them.
TEST_F(PathClassTest, ListsFilesWhoseNamesBeginWithADot) {
  TempDir dir;
  WriteFileText(dir / ".env", "");
  WriteFileText(dir / ".hidden.js", "");
  WriteFileText(dir / "a.js", "");
  const std::string list = "JSON.stringify(__path.readdir(" + Quoted(dir.path());
  // In the order that sort() gives: "." comes before the letters, so both dot names precede a.js.
  const std::string all = "[\"" + dir / ".env" + "\",\"" + dir / ".hidden.js" + "\",\"" + dir / "a.js" + "\"]";
  const struct {
    // Script source, quotes included, so that undefined can be passed as a value and not as the
    // text 'undefined'.
    const char* pattern;
    std::string expected;
  } cases[] = {
      {"'*'", all},
      {"''", all},
      {"undefined", all},
      {"'*.js'", "[\"" + dir / ".hidden.js" + "\",\"" + dir / "a.js" + "\"]"},
      {"'.e*'", "[\"" + dir / ".env" + "\"]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Try(list + ", " + c.pattern + ").sort())"), c.expected);
  }
}

TEST_F(PathClassTest, AttributesAndTimes) {
  TempDir dir;
  const std::string file = dir / "f.txt";
  WriteFileText(file, "x");
  const struct {
    std::string expression;
    std::string value;
  } cases[] = {
      {"__path.isFile(" + Quoted(file) + ")", "true"},
      {"__path.isDir(" + Quoted(file) + ")", "false"},
      {"__path.isDir(" + Quoted(dir.path()) + ")", "true"},
      {"__path.exists(" + Quoted(dir.path()) + ")", "true"},
      // A path that does not exist is neither.
      {"__path.isFile(" + Quoted(dir / "none") + ")", "false"},
      {"__path.isDir(" + Quoted(dir / "none") + ")", "false"},
      {"__path.exists(" + Quoted(dir / "none") + ")", "false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Try(c.expression), c.value);
  }
  // Read-only is the owner's write bit; other attributes change nothing.
  struct stat info{};
  // The mode bits are inspected instead of trying to write, because a write by root would succeed
  // regardless.
  Try("__path.chmod(" + Quoted(file) + ", [0, 1])");
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & S_IWUSR, 0u);
  // A list without 0 gives the write bit back, so the call sets the read-only state both ways and
  // does not merely add to it.
  Try("__path.chmod(" + Quoted(file) + ", [1])");
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IWUSR, 0u);
  // Times are dates of the file's own times.
  const std::string mtime = Try("__path.mtime(" + Quoted(file) + ").getTime()");
  // info still holds the second stat, which is good enough because chmod does not alter the
  // modification time. Nanoseconds are cut to whole milliseconds: 5 s and 123456789 ns give 5123.
  EXPECT_EQ(std::stoll(mtime), info.st_mtim.tv_sec * 1000LL + info.st_mtim.tv_nsec / 1000000);
  EXPECT_EQ(Try("__path.ctime(" + Quoted(file) + ") instanceof Date"), "true");
  // A missing file raises an error instead of giving an invalid date.
  EXPECT_EQ(Try("__path.atime(" + Quoted(dir / "none") + ")").rfind("error: Cannot read the times of", 0), 0u);
}

TEST_F(PathClassTest, TemporaryNamesAndUserFolders) {
  const std::string tmp = Try("__path.tmpdir");
  EXPECT_EQ(Try("__path.tempDirectory"), tmp);
  // Without an argument the ending is ".~tmp"; a given extension may come with or without its dot.
  const struct {
    const char* expression;
    const char* ending;
  } names[] = {{"__path.getTmpFile()", ".~tmp"},
               {"__path.tmpfile('txt')", ".txt"},
               {"__path.getTempFile('.log')", ".log"}};
  for (const auto& c : names) {
    SCOPED_TRACE(c.expression);
    const std::string name = Try(c.expression);
    EXPECT_TRUE(name.starts_with(tmp)) << name;
    EXPECT_TRUE(name.ends_with(c.ending)) << name;
    // The call only supplies a name; creating the file is left to the caller.
    EXPECT_FALSE(std::filesystem::exists(name));
  }
  TempDir home;
  // The variables are unset so that the folders of whoever runs the test cannot show through. Only
  // the pictures folder is set, to a name that differs from the default: its variable wins, while
  // the others fall back to fixed names under HOME.
  ScopedEnv env{{"HOME", home.path()},          {"XDG_CONFIG_HOME", std::nullopt},
                {"XDG_PICTURES_DIR", home / "p"}, {"XDG_MUSIC_DIR", std::nullopt},
                {"XDG_VIDEOS_DIR", std::nullopt}, {"XDG_DOCUMENTS_DIR", std::nullopt},
                {"XDG_DOWNLOAD_DIR", std::nullopt}};
  EXPECT_EQ(Try("__path.picturesDirectory"), home / "p");
  EXPECT_EQ(Try("__path.musicDirectory"), home / "Music");
  EXPECT_EQ(Try("__path.videosDirectory"), home / "Videos");
  EXPECT_EQ(Try("__path.documentsDirectory"), home / "Documents");
  EXPECT_EQ(Try("__path.downloadsDirectory"), home / "Downloads");
}

}  // namespace
