// Programs started without a shell: every argument reaches the program as one argv entry,
// whatever spaces, quotes or shell syntax it holds; the failures answer the shell codes
// and leave errno; the error texts are the system's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/shell_process.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

TEST(ShellProcess, EachArgumentIsOneArgvEntry) {
  velmoran::testing::TempDir dir;
  const std::string out = dir / "argv.txt";
  const std::vector<std::string> args = {"plain", "two words", "it's", "say \"hi\"", "$HOME; rm -rf x", "", "*"};
  std::vector<std::string> argv = {"-c", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0\"", out};
  argv.insert(argv.end(), args.begin(), args.end());
  int child = 0;
  ASSERT_GT(ShellSpawn("/bin/sh", argv, &child), 32);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string expected;
  for (const std::string& arg : args) expected += "[" + arg + "]\n";
  EXPECT_EQ(velmoran::testing::ReadFileText(out), expected);
}

TEST(ShellProcess, FailuresAnswerTheShellCodesAndLeaveErrno) {
  velmoran::testing::TempDir dir;
  const std::string locked = dir / "locked";
  {
    FILE* f = fopen(locked.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
  }
  ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
  struct TCase {
    std::string program;
    int32_t code;
    int error;
  } cases[] = {
      {"/no/such/program", kShellFileNotFound, ENOENT},
      {"no-such-program-in-path-56", kShellFileNotFound, ENOENT},
      {"", kShellFileNotFound, ENOENT},
  };
  for (const TCase& c : cases) {
    errno = 0;
    EXPECT_EQ(ShellExecute(c.program, {}), c.code) << c.program;
    EXPECT_EQ(errno, c.error) << c.program;
  }
  // A folder is no program: it opens with the desktop's tool, or answers "no association".
  const int32_t folder = ShellExecute(dir.path(), {});
  EXPECT_TRUE(folder > 32 || folder == kShellNoAssociation) << folder;
  EXPECT_EQ(ShellPrint(dir / "missing.pdf", {}), kShellFileNotFound);
}

TEST(ShellProcess, AnExecutableStartsAndTheErrorTextsAreTheSystems) {
  EXPECT_GT(ShellExecute("/bin/true", {"ignored", "args"}), 32);
  EXPECT_GT(ShellExecute("true", {}), 32);
  EXPECT_EQ(SystemErrorMessage(ENOENT), "No such file or directory");
  EXPECT_FALSE(SystemErrorMessage(123456).empty());
}

}  // namespace
