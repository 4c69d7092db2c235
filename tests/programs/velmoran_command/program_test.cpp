// The run of the program up to the login: usage, the command-line checks, the command
// channel, and logins that fail or raise against a loopback server. Runs of applications
// against a full server are spawned runs of the whole program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/date_time.h"
#include "common/services/crypto.h"
#include "common/services/log.h"
#include "platform/file_access_switches.h"
#include "programs/velmoran_command/program.h"
#include "support/process_log_lines.h"
#include "support/temp_env.h"
#include "communication/served_session.h"
#include "testserver/test_server.h"

namespace velmoran {
namespace {

namespace fs = std::filesystem;
using Params = std::vector<std::string>;

// What one run shows from outside: its exit code, all it printed, and the part of its standard
// input that it did not read.
struct TRun {
  int exitCode;
  std::string output;
  std::string inputLeft;
};

// The process log's lines that hold the text.
size_t LogLinesWith(const std::string& text) {
  // A negative count is taken as zero. Cast as it is, -1 would become the largest size_t and spoil
  // the comparisons of a count before with a count after.
  const int count = testing::ProcessLogLinesWith(text);
  return count < 0 ? 0 : static_cast<size_t>(count);
}

// Runs the program in this process over string streams. Input counts as a terminal unless the
// caller says otherwise, which matters for the usage text, since it waits for a line only then.
TRun RunWith(const Params& params, const std::string& input = "", bool inputIsTerminal = true) {
  std::istringstream in(input);
  std::ostringstream out;
  const int code = RunProgram(params, in, out, inputIsTerminal);
  // Reads the stream's buffer directly, so white space is kept and the rest is found even if the
  // run has already met the end of input.
  std::string left((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {code, out.str(), left};
}

// Help that was asked for ends with success, even among other parameters; a parameter without its
// value or a bare path prints the same text but ends as a bad command line.
TEST(Program, UsageReadsOneLineAndEnds) {
  struct Case {
    Params params;
    int exitCode;
  } cases[] = {
      {{"-h"}, ecSuccess},
      {{"-?"}, ecSuccess},
      {{"-help", "-user", "u", "-out", "/tmp/never.json"}, ecSuccess},
      {{"-user"}, ecBadCommandLine},
      {{"/data/a.json"}, ecBadCommandLine},
  };
  for (const auto& c : cases) {
    const TRun run = RunWith(c.params, "first\nsecond\n");
    EXPECT_EQ(run.exitCode, c.exitCode) << ::testing::PrintToString(c.params);
    // The usage text is pinned by its number of line ends and by its first line, not by its full
    // wording.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 8);
    // A reverse search limited to position 0 is a test for "starts with".
    EXPECT_EQ(run.output.rfind("parameters:\n", 0), 0u);
    EXPECT_EQ(run.inputLeft, "second\n") << "exactly one line is read";
  }
}

// With input from a pipe or a file nobody is there to press a key, so the text is printed and the
// input is left whole, both for asked help and for a bad command line.
TEST(Program, UsageWaitsForALineOnlyFromATerminal) {
  for (const Params& params : {Params{"-h"}, Params{"/data/a.json"}}) {
    const TRun run = RunWith(params, "first\nsecond\n", false);
    EXPECT_EQ(run.output.rfind("parameters:\n", 0), 0u);
    EXPECT_EQ(run.inputLeft, "first\nsecond\n") << "nothing is read";
  }
}

// Covers a relative arguments path, one that does not exist, a file that is not JSON, a relative
// result path and a result in a folder that does not exist. The exit code is the one for a bad
// command line, not for a failed login, so the run ended before the login.
TEST(Program, BadPathsEndBeforeTheLoginWithoutFiles) {
  testing::TempDir dir;
  const std::string out = dir / "res.json";
  const std::string notJson = dir / "bad.json";
  testing::WriteFileText(notJson, "{");
  const Params cases[] = {
      {"-in", "data/a.json", "-out", out},
      {"-in", dir / "missing.json", "-out", out},
      {"-in:" + notJson, "-out", out},
      {"-out", "res.json", "-host", "127.0.0.1:1"},
      {"-out", dir / "missing/res.json", "-host", "127.0.0.1:1"},
  };
  for (const auto& params : cases) {
    EXPECT_EQ(RunWith(params).exitCode, ecBadCommandLine) << ::testing::PrintToString(params);
    // The folder holds just the broken input file: neither a result nor an error file was written,
    // not even where -out itself was fit.
    EXPECT_TRUE(testing::FolderEntries(dir.path()) == std::vector<std::string>{"bad.json"});
  }
}

// The engine cannot confine file access: a run asked to is refused before the login, before
// the password is read from standard input and before the arguments file is read, with its
// reason in the log and in the error file (when -out names a fit path).
TEST(Program, FileAccessSwitchesAreRefusedBeforeTheLogin) {
  // A live server, so that the empty request list at the end means that the runs did not call it,
  // not that they could not reach it.
  testserver::TestServer server;
  testing::TempDir dir;
  const std::string out = dir / "res.json";
  const std::string notJson = dir / "bad.json";
  // Broken on purpose: had a run read this file, its complaint would be counted in the log.
  testing::WriteFileText(notJson, "{");
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  const std::string refused = std::string(kFileAccessSwitchesRefused);
  // The cases vary how the switch is spelled: one dash or two, any letter case, the value as the
  // next argument, after an equals sign, or absent. Each of them must be refused.
  const struct {
    Params params;
    bool errorFile;
  } cases[] = {
      {{"-host", host, "-out", out, "-allow-fs-read", dir.path()}, true},
      {{"-host", host, "-in", notJson, "-passwordstdin", "-Allow-Fs-Write=/tmp", "-out", out}, true},
      {{"-host", host, "-out", out, "-allow-fs-write"}, true},
      {{"-host", host, "-out", "res.json", "-allow-fs-read", "/tmp"}, false},
      {{"-host", host, "-out", out, "--allow-fs-read", dir.path()}, true},
      {{"-host", host, "-passwordstdin", "--ALLOW-FS-WRITE=/tmp", "-out", out}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.params));
    // Removes the error file of the case before, or the case that expects none would find the old
    // one.
    fs::remove(dir / "res.error");
    // The log belongs to the whole process and keeps lines from earlier cases, so only the
    // difference over this run counts: one more refusal and no more complaints about the arguments
    // file.
    const size_t refusals = LogLinesWith(refused);
    const size_t complaints = LogLinesWith("'in: ");
    const TRun run = RunWith(c.params, "secret\n");
    EXPECT_EQ(run.exitCode, ecBadCommandLine);
    EXPECT_EQ(LogLinesWith(refused), refusals + 1);
    EXPECT_EQ(LogLinesWith("'in: "), complaints) << "the arguments file was read";
    // Some cases ask for the password from standard input, yet its line is still there after the
    // run.
    EXPECT_EQ(run.inputLeft, "secret\n") << "the password was read";
    // The error file takes the name of the result with another ending, res.json giving res.error,
    // and begins with the UTF-8 byte order mark. A relative -out names no fit place, so then the
    // reason is in the log only.
    if (c.errorFile)
      EXPECT_EQ(testing::ReadFileText(dir / "res.error"), "\xEF\xBB\xBF" + refused);
    else
      EXPECT_FALSE(fs::exists(dir / "res.error"));
    EXPECT_FALSE(fs::exists(out));
  }
  // Checked once for all the cases, since the one server served them all.
  EXPECT_TRUE(server.Requests().empty());
}

// The run names a host and a channel but no user. It ends with the general failure code, not with
// the one for a refused login, because no login is tried and the server hears nothing.
TEST(Program, TheCommandChannelIsRefusedWithoutLogin) {
  testserver::TestServer server;
  const TRun run = RunWith({"-host", "127.0.0.1:" + std::to_string(server.Port()), "-apprunner", "chan"});
  EXPECT_EQ(run.exitCode, ecFailed);
  EXPECT_TRUE(server.Requests().empty());
}

// Gives each test a server that answers every login with a refusal, a folder for the result and
// error files, and the environment the client needs to talk to that server.
class ProgramLogin : public ::testing::Test {
protected:
  void SetUp() override {
    // An orderly answer that says no, as opposed to a connection that fails; the latter has its
    // own test below.
    server.SetReply("/login", test::AnswerReply(testserver::TestServer::Result("loginSuccess", "false")));
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(server.Port()); }

  // Declared before the environment, which asks it for the path of its certificate file while
  // being constructed.
  testserver::TestServer server;
  testing::TempDir dir;
  // The password set here is the fallback: a run that names no other source of a password logs in
  // with "from-environment".
  testing::ScopedEnv env{{"VELMORAN_CA_FILE", server.CaFile()},
                         {"VELMORAN_ALLOW_PLAIN_TCP", std::nullopt},
                         {"VELMORAN_PASSWORD", "from-environment"}};
};

// The failed-login text, then the hint of where the user and the password came from; the
// password itself is nowhere.
TEST_F(ProgramLogin, ARefusedLoginWritesTheFailedLoginTextWithoutThePassword) {
  // The start of the hint shared by the cases that have a user from -user and a password that was
  // read; each case adds where the password came from.
  const std::string refused = "The server refused the user (from -user) and the password ";
  // A token made two minutes ago, and one that is no token of this client's.
  const std::string staleToken = CryptPassword("1#tom#from-token#" + DateToISO8601(NowUTC() - 2.0 / 1440.0));
  // Each case adds its own parameters to a common command line. The password is the one the run is
  // expected to use, kept only to prove that it does not show up in the request. The stale token
  // is dated 2.0 / 1440.0 of a day back, which is two minutes, while a token serves for one.
  struct Case {
    const char* what;
    Params extra;
    std::string input;
    std::string password;
    std::string user;  // as the failed-login text shows it
    std::string hint;
  } cases[] = {
      {"password from the environment", {}, "", "from-environment", "bob",
       refused + "(from the environment variable VELMORAN_PASSWORD): check both."},
      {"password from the command line", {"-password", "given"}, "", "given", "bob",
       refused + "(from -password): check both."},
      {"password from stdin", {"-passwordstdin"}, "from-stdin\r\nrest\n", "from-stdin", "bob",
       refused + "(the first line of standard input, -passwordstdin): check both."},
      {"a password line at its bound", {"-passwordstdin"}, std::string(4096, 'p') + "\r\n", std::string(4096, 'p'),
       "bob", refused + "(the first line of standard input, -passwordstdin): check both."},
      {"an empty password line", {"-passwordstdin"}, "\n", "", "bob",
       refused + "(the first line of standard input, -passwordstdin): check both."},
      {"standard input that ends at once", {"-passwordstdin"}, "", "", "bob",
       "The server refused the user (from -user) and the empty password: standard input (-passwordstdin) ended "
       "before its first line."},
      {"login token", {"-logintoken", EncodeLoginToken("tom", "from-token")}, "", "from-token", "tom",
       "The server refused the user and the password that the login token (-logintoken) holds: make a token of the "
       "right user and password."},
      {"stale login token", {"-logintoken", staleToken}, "", "from-token", "tom has a stale token",
       "The login token (-logintoken) is stale: a token serves for one minute after it was made (and not when it was "
       "made more than a minute ahead of this machine's clock): make a new one right before the run."},
      {"unreadable login token", {"-logintoken", "not-a-token"}, "", "from-environment", "bob",
       "The login token (-logintoken) cannot be read: it is damaged, or it was made with another password key or "
       "vector than this client's (VELMORAN_PASSWORD_KEY, VELMORAN_PASSWORD_IV)."},
  };
  // A token overrides the user and password given otherwise: -user bob with a token for tom fails
  // as tom. A token that cannot be read falls back to bob and the password of the environment, and
  // a stale one is still sent to the server, so all the cases end with the same exit code.
  for (const auto& c : cases) {
    const std::string out = dir / "res.json";
    Params params{"-host", Host(), "-user", "bob", "-out", out};
    params.insert(params.end(), c.extra.begin(), c.extra.end());
    // The server keeps its requests from case to case, so the first request of this run is the one
    // at this index.
    const size_t before = server.Requests().size();
    const TRun run = RunWith(params, c.input);
    EXPECT_EQ(run.exitCode, ecLoginFailed) << c.what;
    // The file holds the mark, the failed-login text with the password shown as four stars, a CR
    // LF and then the hint of the case.
    EXPECT_EQ(testing::ReadFileText(dir / "res.error"), "\xEF\xBB\xBF" "Failed login to 127.0.0.1:" +
                                                            std::to_string(server.Port()) + " with " + c.user +
                                                            "/****\r\n" + c.hint)
        << c.what;
    EXPECT_FALSE(fs::exists(out)) << c.what;
    const auto requests = server.Requests();
    // Has to stop the test if the run sent nothing, because the next lines index the list at that
    // place.
    ASSERT_GT(requests.size(), before) << c.what;
    EXPECT_EQ(requests[before].path, "/login") << c.what;
    // The password travels encrypted: the clear text is in no parameter.
    if (!c.password.empty()) EXPECT_EQ(requests[before].json.find(c.password), std::string::npos) << c.what;
  }
}

// A password line longer than its bound is refused before the login: the server hears
// nothing, and what follows the bound stays unread.
TEST_F(ProgramLogin, APasswordLinePastItsBoundIsRefusedBeforeTheLogin) {
  // The bound counts the bytes of the line without its line end: 4096 followed by CR LF still logs
  // in, as the test above shows.
  const std::string refusal = "The password line of standard input (-passwordstdin) is longer than 4096 bytes.";
  // One byte too many with and without a line end, then a line with two CRs, of which just one
  // belongs to the line end, so the other is byte 4097. The last input is 100000 null bytes with
  // no line end at all, which must not be read to its end.
  for (const std::string& input : {std::string(4097, 'p') + "\n", std::string(4097, 'p'),
                                   std::string(4096, 'p') + "\r\r\n", std::string(100000, '\0')}) {
    // Traces the size, as the inputs are too long to print and differ in length.
    SCOPED_TRACE(input.size());
    const std::string out = dir / "res.json";
    const TRun run = RunWith({"-host", Host(), "-user", "bob", "-passwordstdin", "-out", out}, input);
    // The code is that of a failed login even though the server was not asked, since it is the
    // password that could not be had.
    EXPECT_EQ(run.exitCode, ecLoginFailed);
    EXPECT_EQ(testing::ReadFileText(dir / "res.error"), "\xEF\xBB\xBF" + refusal);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(server.Requests().empty()) << "nothing reached the server";
    // The difference is what the run consumed. The allowance is the 4096 bytes and a few more,
    // enough to see a line end or the byte that goes past the bound.
    EXPECT_LT(input.size() - run.inputLeft.size(), 4100u) << "the read stops at the bound";
  }
}

// The file-access switches are looked for where the secret values are hidden: a password or
// login token that reads like one logs in (and is refused here by the server).
TEST_F(ProgramLogin, ASecretThatReadsLikeAFileAccessSwitchIsNoSwitch) {
  const std::string refused = std::string(kFileAccessSwitchesRefused);
  // Each secret has the spelling of a switch that the earlier test sees refused, but stands as the
  // value of -password or -logintoken. The last one is no readable token either, and the run still
  // goes on to the login.
  for (const Params& secret : {Params{"-password", "--allow-fs-read=/tmp"}, Params{"-password", "-Allow-Fs-Write"},
                               Params{"-logintoken", "--allow-fs-write"}}) {
    SCOPED_TRACE(::testing::PrintToString(secret));
    Params params{"-host", Host(), "-user", "bob", "-out", dir / "res.json"};
    params.insert(params.end(), secret.begin(), secret.end());
    // Both counts are taken before the run: the refusals must stay as they were, and the requests
    // must grow.
    const size_t refusals = LogLinesWith(refused);
    const size_t before = server.Requests().size();
    EXPECT_EQ(RunWith(params).exitCode, ecLoginFailed);
    EXPECT_EQ(LogLinesWith(refused), refusals);
    EXPECT_GT(server.Requests().size(), before) << "the login was asked for";
  }
}

// Everything a login needs is given here, a live server and a user, so the empty request list can
// only come from the check of the result path.
TEST_F(ProgramLogin, AResultInAMissingFolderEndsTheRunBeforeTheLogin) {
  const TRun run = RunWith({"-host", Host(), "-user", "bob", "-out", dir / "missing/res.json"});
  EXPECT_EQ(run.exitCode, ecBadCommandLine);
  EXPECT_TRUE(server.Requests().empty()) << "nothing reached the server";
}

TEST_F(ProgramLogin, ALoginThatRaisesWritesItsMessage) {
  // Nothing listens on the port of a stopped server: the connection fails.
  const std::string host = Host();
  // The host text was built before this line and keeps the port, so the run still aims at the
  // address where the server was.
  server.Stop();
  const std::string logged = "ERROR: Server '127.0.0.1' is not accessable!";
  // Earlier tests may have logged the same line, so the count is compared with the one taken after
  // the run.
  const size_t before = LogLinesWith(logged);
  const TRun run = RunWith({"-host", host, "-user", "bob", "-out", dir / "res.json"});
  EXPECT_EQ(run.exitCode, ecLoginFailed);
  // The message, then the port and the system's reason.
  EXPECT_EQ(testing::ReadFileText(dir / "res.error"),
            "\xEF\xBB\xBF" "Server '127.0.0.1' is not accessable!\r\nCannot connect to " + host +
                ": Connection refused\r\nNo server answers at " + host +
                ": check the host and port given with -host, and that the server runs there.");
  // The failure is written to the error file and to the log, but one run adds just one line with
  // it.
  EXPECT_EQ(LogLinesWith(logged), before + 1) << "reported once";
}

// A host name that gives no address has a hint of its own after the system's reason.
TEST_F(ProgramLogin, AnUnresolvableHostIsNamedAsSuch) {
  // Names that end in .invalid are reserved and do not resolve, so the test needs no network of a
  // certain kind.
  const std::string hint =
      "The host name no-such-host.invalid cannot be resolved: check the host given with -host.";
  const size_t before = LogLinesWith(hint);
  const TRun run = RunWith({"-host", "no-such-host.invalid:8090", "-user", "bob", "-out", dir / "res.json"});
  EXPECT_EQ(run.exitCode, ecLoginFailed);
  const std::string text = testing::ReadFileText(dir / "res.error");
  // The text is checked from both ends, because the system's own reason stands in the middle and
  // its wording differs between systems.
  EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF" "Server 'no-such-host.invalid' is not accessable!\r\n"
                               "no-such-host.invalid:8090: Host 'no-such-host.invalid' cannot be resolved: "))
      << text;
  // The hint comes last, on a line of its own after the system's reason.
  EXPECT_TRUE(text.ends_with("\r\n" + hint)) << text;
  EXPECT_EQ(LogLinesWith(hint), before + 1) << "in the log once";
}

}  // namespace
}  // namespace velmoran
