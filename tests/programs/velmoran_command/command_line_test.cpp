#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client/application/app/application_arguments.h"
#include "programs/velmoran_command/command_line.h"
#include "support/temp_env.h"

namespace velmoran {
namespace {

using Params = std::vector<std::string>;

TEST(CommandLine, SwitchForms) {
  struct Case {
    const char* what;
    Params params;
    std::string user;
    bool hasIn;
    std::string in;
  } cases[] = {
      {"next value takes any next parameter", {"-user", "-x"}, "-x", false, ""},
      {"glued text is no next-value switch", {"-user:bob", "-in", "/a.json"}, "", true, "/a.json"},
      {"names ignore case", {"-USER", "bob", "-IN", "/a.json"}, "bob", true, "/a.json"},
      {"attached after a colon", {"-in:/data/a.json"}, "", true, "/data/a.json"},
      {"attached directly", {"-in/data/a.json"}, "", true, "/data/a.json"},
      {"next value that is a switch leaves it empty", {"-in", "-x"}, "", true, ""},
      {"last switch has an empty value", {"-user", "u", "-in"}, "u", true, ""},
      {"a slash begins a path, never a switch", {"/in", "/x.json", "-user", "u"}, "u", false, ""},
      {"the first occurrence decides", {"-in", "/1.json", "-in", "/2.json"}, "", true, "/1.json"},
      {"a next value is never a switch", {"-password", "-in", "/a.json", "-user", "u"}, "u", false, ""},
      {"a next value is never a next-value switch", {"-app", "-user", "x"}, "", false, ""},
      {"nor an attached one", {"-logintoken", "-in:/a.json"}, "", false, ""},
  };
  for (const auto& c : cases) {
    const TCommandLine line = ReadCommandLine(c.params);
    EXPECT_EQ(line.user, c.user) << c.what;
    EXPECT_EQ(line.hasIn, c.hasIn) << c.what;
    EXPECT_EQ(line.in, c.in) << c.what;
  }
}

TEST(CommandLine, FlagsAndValues) {
  const Params params{"-debug", "-password", "p w", "-out", "/r.json", "-app", "Demo.Hello",
                      "-host", "h:1", "-passwordstdin", "-logintoken", "tok"};
  const TCommandLine line = ReadCommandLine(params);
  EXPECT_TRUE(line.debug);
  EXPECT_FALSE(line.pauseDebug);
  EXPECT_TRUE(line.hasPassword);
  EXPECT_EQ(line.password, "p w");
  EXPECT_TRUE(line.passwordStdin);
  EXPECT_TRUE(line.hasOut);
  EXPECT_EQ(line.out, "/r.json");
  // The application's name is one of the application's arguments only.
  const std::vector<TSwitch> appSwitches = ApplicationSwitches(params);
  EXPECT_NE(std::find(appSwitches.begin(), appSwitches.end(), TSwitch{"app", "Demo.Hello"}), appSwitches.end());
  EXPECT_TRUE(line.hasHost);
  EXPECT_EQ(line.host, "h:1");
  EXPECT_TRUE(line.hasLoginToken);
  EXPECT_EQ(line.loginToken, "tok");
  EXPECT_FALSE(line.hasAppRunner);
  // A flag must be written exactly.
  EXPECT_FALSE(ReadCommandLine({"-debugx", "-a"}).debug);
  // A password that reads like a switch is the password, not the switch.
  const TCommandLine dashed = ReadCommandLine({"-password", "-debug", "-user", "-h"});
  EXPECT_EQ(dashed.password, "-debug");
  EXPECT_FALSE(dashed.debug);
  EXPECT_EQ(dashed.user, "-h");
  EXPECT_FALSE(dashed.help);
}

// -langs is read with the program's switches and handed to the session as written.
TEST(CommandLine, LanguagesAreReadOnceWithTheOtherSwitches) {
  const struct {
    std::vector<std::string> params;
    std::string langs;
  } cases[] = {
      {{"-user", "u", "-langs", "xx,de,fr-CH"}, "xx,de,fr-CH"},
      {{"-LANGS", "de"}, "de"},
      {{"-langs"}, ""},
      {{"-user", "u"}, ""},
      // A password that reads like the switch stays the password.
      {{"-password", "-langs", "-langs", "de"}, "de"},
      // The first occurrence decides.
      {{"-langs", "de", "-langs", "fr"}, "de"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadCommandLine(c.params).langs, c.langs) << ::testing::PrintToString(c.params);
}

TEST(CommandLine, Usage) {
  struct Case {
    Params params;
    bool usage, help;
  } cases[] = {
      {{"-h"}, true, true},
      {{"-HELP", "-user", "u"}, true, true},
      {{"-?", "-x"}, true, true},
      {{"-user"}, true, false},
      {{"/h"}, true, false},
      {{}, false, false},
      {{"-user", "u"}, false, false},
  };
  for (const auto& c : cases) {
    const TCommandLine line = ReadCommandLine(c.params);
    EXPECT_EQ(WantsUsage(line), c.usage) << ::testing::PrintToString(c.params);
    EXPECT_EQ(line.help, c.help) << ::testing::PrintToString(c.params);
  }
  std::ostringstream out;
  WriteUsage(out);
  const std::string text = out.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
  EXPECT_EQ(text.substr(0, 12), "parameters:\n");
  EXPECT_NE(text.find("   -out <RESULT PATH>        - Application's run() method result stored to `out` path\n"),
            std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 28), "(Press any key to continue)\n");
}

// The switches that ask the engine to confine file access, in any form, also with the two
// dashes of the engine's own spelling; a parameter that only holds their name further on, a
// "/" in place of "-", or a third dash, is none.
TEST(CommandLine, FileAccessSwitches) {
  const struct {
    Params params;
    bool found;
  } cases[] = {
      {{}, false},
      {{"-user", "demo", "-in", "/allow-fs-read"}, false},
      {{"-app", "x-allow-fs-write"}, false},
      {{"-allow-fs-read", "/tmp"}, true},
      {{"-ALLOW-FS-WRITE=/tmp"}, true},
      {{"-user", "demo", "-allow-fs-read"}, true},
      {{"--allow-fs-read", "/tmp"}, true},
      {{"-user", "demo", "--Allow-Fs-Write=/tmp"}, true},
      {{"--ALLOW-FS-READ"}, true},
      {{"---allow-fs-read", "/tmp"}, false},
      {{"-app", "--x-allow-fs-write"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasFileAccessSwitch(c.params), c.found) << ::testing::PrintToString(c.params);
}

TEST(CommandLine, HostAndPort) {
  struct Case {
    std::string value, host;
    int32_t port;
  } cases[] = {
      {"myhost", "myhost", 8090},         {"myhost:9000", "myhost", 9000}, {"myhost:abc", "myhost", 8090},
      {"a:1:2", "", 8090},                {"", "", 8090},                  {"127.0.0.1:", "127.0.0.1", 8090},
      {"h:99999999999", "h", 8090},
  };
  for (const auto& c : cases) {
    std::string host;
    int32_t port = kDefaultServerPort;
    ParseHost(c.value, host, port);
    EXPECT_EQ(host, c.host) << c.value;
    EXPECT_EQ(port, c.port) << c.value;
  }
}

TEST(CommandLine, ArgumentsFileSwitchReachesTheArgumentsUnderItsName) {
  struct Case {
    Params params, expected;
  } cases[] = {
      {{"-app", "A", "-in:/x.json", "-out", "/r"}, {"-app", "A", "-in", "/x.json", "-out", "/r"}},
      {{"-IN", "/x.json", "-debug"}, {"-in", "/x.json", "-debug"}},
      {{"-in/x.json"}, {"-in", "/x.json"}},
      {{"-in", "-debug"}, {"-in", "", "-debug"}},
      {{"-app", "A"}, {"-app", "A"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WithArgumentsFileSwitch(c.params), c.expected);
}

TEST(CommandLine, TheApplicationSeesNoSecretOfTheLogin) {
  struct Case {
    Params params;
    std::vector<TSwitch> expected;
  } cases[] = {
      {{"-user", "demo", "-password", "s3cret", "-app", "A", "-in:/a.json"},
       {{"user", "demo"}, {"app", "A"}, {"in", "/a.json"}}},
      {{"-PASSWORD", "s3cret", "-LoginToken", "t0ken", "-x", "1"}, {{"x", "1"}}},
      {{"-passwordstdin", "-app", "A"}, {{"passwordstdin", "-app"}, {"app", "A"}}},
      // A secret that begins with "-" is the switch's value, never an argument of its own.
      {{"-user", "demo", "-password", "-SECRET", "-app", "A"}, {{"user", "demo"}, {"app", "A"}}},
      {{"-logintoken", "-TOKEN", "-x", "1"}, {{"x", "1"}}},
      {{"-password", "-in", "/a.json"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplicationSwitches(c.params), c.expected);
}

TEST(CommandLine, PathChecks) {
  testing::TempDir dir;
  const std::string good = dir / "args.json";
  const std::string bad = dir / "bad.json";
  const std::string blank = dir / "blank.json";
  testing::WriteFileText(good, "\xEF\xBB\xBF{\"count\":2}");
  testing::WriteFileText(bad, "{\"count\":");
  testing::WriteFileText(blank, " \n");
  // A FIFO without a writer and a file just above the limit (sparse: no bytes written).
  const std::string fifo = dir / "fifo.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = dir / "large.json";
  testing::WriteFileText(large, "");
  ASSERT_EQ(truncate(large.c_str(), kMaxArgumentsFileSize + 1), 0);
  struct Case {
    std::string path, complaint;
  } cases[] = {
      {good, ""},
      {"data/a.json", "'in: data/a.json' parameter must be an absolute file path."},
      {"", "'in: ' parameter must be an absolute file path."},
      {dir / "missing.json", "'in: " + (dir / "missing.json") + "' file does not exist."},
      {dir.path(), "'in: " + dir.path() + "' file does not exist."},
      {bad, "'in: " + bad + "' file must contain a valid JSON."},
      {blank, "'in: " + blank + "' file must contain a valid JSON."},
      {fifo, "'in: " + fifo + "' is not a regular file."},
      {"/dev/zero", "'in: /dev/zero' is not a regular file."},
      {large, "'in: " + large + "' file is larger than 64 MiB."},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckArgumentsFile(c.path), c.complaint) << c.path;
}

TEST(CommandLine, TheResultPathNeedsAFolderToWriteTo) {
  testing::TempDir dir;
  const std::string file = dir / "file.txt";
  testing::WriteFileText(file, "");
  const std::string locked = dir / "locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
  struct Case {
    std::string path, complaint;
  } cases[] = {
      {dir / "r.json", ""},
      {"/r.json", ::access("/", W_OK) == 0 ? "" : "'out: /r.json' folder is not writable."},
      {"r.json", "'out: r.json' parameter must be an absolute file path."},
      {dir / "missing/r.json", "'out: " + (dir / "missing/r.json") + "' folder does not exist."},
      {file + "/r.json", "'out: " + file + "/r.json' folder does not exist."},
      // The superuser writes to any folder.
      {locked + "/r.json", ::geteuid() == 0 ? "" : "'out: " + locked + "/r.json' folder is not writable."},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckResultPath(c.path), c.complaint) << c.path;
}

// The result file and the error file beside it are regular files: a link of the user's is
// followed (its target's folder is the one that must take the file), anything else is
// refused before the login.
TEST(CommandLine, TheResultPathNamesARegularFileOrALinkToOne) {
  testing::TempDir dir;
  testing::TempDir elsewhere;
  const std::string file = elsewhere / "file.json";
  testing::WriteFileText(file, "");
  const std::string fifo = dir / "fifo.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir / "folder.json";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string fifoError = dir / "beside.error";
  ASSERT_EQ(mkfifo(fifoError.c_str(), 0600), 0);
  const std::string nullDevice = std::filesystem::path("/dev") / "null";
  const struct {
    std::string name, target;
  } links[] = {
      {"to-file.json", file},
      {"to-null.json", nullDevice},
      {"to-missing-folder.json", elsewhere / "missing/r.json"},
  };
  for (const auto& l : links) ASSERT_EQ(symlink(l.target.c_str(), (dir / l.name).c_str()), 0) << l.name;
  struct Case {
    std::string path, complaint;
  } cases[] = {
      {dir / "to-file.json", ""},
      {fifo, "'out: " + fifo + "' is not a regular file."},
      {folder, "'out: " + folder + "' is not a regular file."},
      {dir / "to-null.json", "'out: " + (dir / "to-null.json") + "' is not a regular file."},
      // The error file beside the result is looked at too.
      {dir / "beside.json", "'out: " + fifoError + "' is not a regular file."},
      {dir / "to-missing-folder.json", "'out: " + (dir / "to-missing-folder.json") + "' folder does not exist."},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckResultPath(c.path), c.complaint) << c.path;
  if (::geteuid() == 0) {
    // A link that another user planted in a folder not theirs is not followed.
    const std::string planted = dir / "planted.json";
    ASSERT_EQ(symlink(file.c_str(), planted.c_str()), 0);
    ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
    EXPECT_EQ(CheckResultPath(planted), "'out: " + planted +
                                            "' is a link that belongs neither to this user nor to the owner of its "
                                            "folder: it is not followed.");
  }
}

// A result path that leads to the file a standard descriptor is open on is refused: its
// whole replacement would take what the descriptor's file holds (the log lines of a captured
// output). Shown here on standard input, which the test's own output does not need.
TEST(CommandLine, TheResultPathIsNoFileOfAStandardDescriptor) {
  testing::TempDir dir;
  const std::string captured = dir / "run.txt";
  testing::WriteFileText(captured, "log line\n");
  const std::string beside = dir / "beside.json";
  ASSERT_EQ(::symlink(captured.c_str(), (dir / "run.error").c_str()), 0);
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  const int file = ::open(captured.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::dup2(file, STDIN_FILENO), STDIN_FILENO);
  ::close(file);
  const std::string why = "' is the file of the program's standard input, which the run reads: the result needs a "
                          "file of its own.";
  struct Case {
    std::string path, complaint;
  } cases[] = {
      {captured, "'out: " + captured + why},
      {"/dev/stdin", "'out: /dev/stdin" + why},
      {"/dev/fd/0", "'out: /dev/fd/0" + why},
      {"/proc/self/fd/0", "'out: /proc/self/fd/0" + why},
      // The error file beside a result path is looked at too: run.json's is run.error, a
      // link to the captured file.
      {dir / "run.json", "'out: " + (dir / "run.error") + why},
      {beside, ""},
  };
  std::vector<std::string> complaints;
  for (const auto& c : cases) complaints.push_back(CheckResultPath(c.path));
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  for (size_t i = 0; i < complaints.size(); ++i) EXPECT_EQ(complaints[i], cases[i].complaint) << cases[i].path;
  EXPECT_EQ(testing::ReadFileText(captured), "log line\n");
}

}  // namespace
}  // namespace velmoran
