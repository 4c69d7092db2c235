// The program against what a hostile or careless environment hands it, each run a process
// of its own against the sample system: arguments files that are no files or far too large,
// secrets in the environment and on the command line, a cache folder that another user made
// first in a shared documents folder, and a umask that takes nothing away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;
namespace fs = std::filesystem;

namespace {

constexpr const char kPassword[] = "hostile-input-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";
// The limit of the arguments file (kMaxArgumentsFileSize).
constexpr int64_t kArgumentsFileLimit = int64_t{64} * 1024 * 1024;

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

#ifdef VELMORAN_END_TO_END
constexpr bool kRunsPastTheLogin = true;
#else
constexpr bool kRunsPastTheLogin = false;
#endif

// A sample server and a home of its own for the program: every XDG folder falls back to
// the home, and the temporary folder is inside it too.
class HostileInput : public ::testing::Test {
protected:
  HostileInput() : server(StoringServer()) {
    LoadSample(server, {password});
    mkdir((home / "tmp").c_str(), 0700);
  }

  static ServerOptions StoringServer() {
    ServerOptions options;
    options.store = true;
    return options;
  }

  // The program logs in as "demo" and runs `app`; `extra` follows on the command line.
  test::TProcessResult Run(const std::string& app, const std::vector<std::string>& extra,
                           const std::map<std::string, std::string>& changes = {}) {
    test::TSampleRun run{home.path(), password, {{"TMPDIR", home / "tmp"}}};
    for (const auto& [name, value] : changes) run.environment[name] = value;
    std::vector<std::string> switches{"-app", app};
    switches.insert(switches.end(), extra.begin(), extra.end());
    test::TProcessResult result = test::RunSample(server, run, switches);
    test::ExpectNoFaultReport(result);
    return result;
  }

  std::string password = kPassword;
  TestServer server;
  velmoran::testing::TempDir home;
};

// --- Arguments files that are no regular files, or too large ---------------------------

struct TBadFileCase {
  const char* name;
  std::string (*prepare)(const std::string& folder);  // the -in path
  std::string complaint;                              // after "'in: <path>' "
};

void PrintTo(const TBadFileCase& c, std::ostream* os) { *os << c.name; }

std::string BadFileCaseName(const ::testing::TestParamInfo<TBadFileCase>& run) { return run.param.name; }

class BadArgumentsFiles : public HostileInput, public ::testing::WithParamInterface<TBadFileCase> {};

// Each ends the run before the login with exit code 2 and the reason in the log, and
// writes neither a result nor an error file; none of them waits or grows without end.
TEST_P(BadArgumentsFiles, EndTheRunBeforeTheLogin) {
  const TBadFileCase& c = GetParam();
  const std::string in = c.prepare(home.path());
  ASSERT_FALSE(in.empty()) << "cannot stage: " << c.name;
  const std::string out = home / "result.json";
  const test::TProcessResult run = Run("Demo.Hello", {"-in", in, "-out", out});
  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("'in: " + in + "' " + c.complaint), std::string::npos) << run.output;
  EXPECT_FALSE(Exists(out));
  EXPECT_FALSE(Exists(home / "result.error"));
  EXPECT_TRUE(server.Requests().empty()) << "the program logged in";
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, BadArgumentsFiles,
    ::testing::Values(
        TBadFileCase{"Fifo",
                     [](const std::string& folder) {
                       const std::string path = folder + "/args.fifo";
                       return mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
                     },
                     "is not a regular file."},
        TBadFileCase{"EndlessDevice", [](const std::string&) { return std::string("/dev/zero"); },
                     "is not a regular file."},
        TBadFileCase{"Folder",
                     [](const std::string& folder) {
                       const std::string path = folder + "/args.json";
                       return mkdir(path.c_str(), 0700) == 0 ? path : std::string();
                     },
                     "file does not exist."},
        TBadFileCase{"AboveTheLimit",
                     [](const std::string& folder) {
                       // Sparse: the size without the bytes.
                       const std::string path = folder + "/args.json";
                       velmoran::testing::WriteFileText(path, "{}");
                       return truncate(path.c_str(), kArgumentsFileLimit + 1) == 0 ? path : std::string();
                     },
                     "file is larger than 64 MiB."}),
    BadFileCaseName);

// A valid arguments file of a few megabytes reaches the application whole.
TEST_F(HostileInput, ALargeArgumentsFileReachesTheApplication) {
  if (!kRunsPastTheLogin) GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
  constexpr int64_t kValues = 400000;
  constexpr int kRows = 20000;
  std::string text = "{\"count\":" + std::to_string(kValues) + ",\"values\":[";
  int64_t sum = 0;
  for (int64_t i = 0; i < kValues; ++i) {
    const int64_t value = (i * 7919) % 100000;
    sum += value;
    if (i) text += ',';
    text += std::to_string(value);
  }
  // Rows of mixed values, a long text and escapes.
  text += "],\"rows\":[";
  for (int i = 0; i < kRows; ++i) {
    if (i) text += ',';
    text += "[" + std::to_string(i) + ",\"row number " + std::to_string(i) + " \\u00e9\",[\"a\",true,null]]";
  }
  text += "],\"text\":\"" + std::string(500000, 'x') + "\"}";
  ASSERT_GT(text.size(), 3u * 1000 * 1000);
  const std::string in = home / "args.json", out = home / "result.json";
  velmoran::testing::WriteFileText(in, text);
  const test::TProcessResult run = Run("Demo.Hello", {"-in", in, "-out", out});
  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(velmoran::testing::ReadFileText(out), kBom + std::string("{\"app\":\"Demo.Hello\",\"count\":") +
                                                      std::to_string(kValues) + ",\"sum\":" + std::to_string(sum) + "}");
}

// --- Secrets ----------------------------------------------------------------------------

// The password (from the environment, or after -password even when it begins with "-")
// and the OpenAI token are neither in process.env nor among the application's arguments.
TEST_F(HostileInput, TheSecretsOfTheLoginStayWithTheProgram) {
  if (!kRunsPastTheLogin) GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
  constexpr const char kToken[] = "openai-token-of-the-user";
  struct Case {
    const char* name;
    std::string password;  // of "demo"
    bool onCommandLine;
  } cases[] = {
      {"from the environment", "password-in-the-environment", false},
      {"after -password, beginning with -", "-password-that-reads-like-a-switch", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer caseServer(StoringServer());
    LoadSample(caseServer, {c.password});
    server.Stop();
    const std::string out = home / "result.json";
    fs::remove(out);
    std::vector<std::string> switches{"-app", "Demo.Environment", "-out", out};
    if (c.onCommandLine) {
      switches.push_back("-password");
      switches.push_back(c.password);
    }
    const test::TProcessResult run = test::RunSample(
        caseServer,
        {home.path(), c.onCommandLine ? "unused-password-of-the-environment" : c.password,
         {{"TMPDIR", home / "tmp"}, {"VELMORAN_OPENAI_TOKEN", kToken}}},
        switches);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string result = velmoran::testing::ReadFileText(out);
    EXPECT_NE(result.find("\"seesEnvironment\":true"), std::string::npos) << result;
    EXPECT_NE(result.find("\"password\":null"), std::string::npos) << result;
    EXPECT_NE(result.find("\"openAIToken\":null"), std::string::npos) << result;
    EXPECT_NE(result.find("\"user\":\"demo\""), std::string::npos) << "the arguments are seen: " << result;
    for (const std::string& secret : {c.password.substr(1), std::string(kToken), std::string("unused-password")})
      EXPECT_EQ(result.find(secret), std::string::npos) << secret << " in " << result;
  }
}

// --- Folders ----------------------------------------------------------------------------

// With the documents folder shared (sticky, open to all), a system folder that another
// user made there first, with a module planted for the user to run, is refused: the run
// fails at the login with the reason in the error file and runs nothing of it.
TEST_F(HostileInput, ACacheFolderOfAnotherUserIsNeverUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
  const std::string shared = home / "shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string planted = shared + "/Sample/demo/Apps/Demo.Hello";
  fs::create_directories(planted);
  velmoran::testing::WriteFileText(planted + "/index.mjs",
                                   "export class Hello extends App { async run() { return \"planted\"; } }\n");
  const auto future = fs::file_time_type::clock::now() + std::chrono::hours(24 * 365);
  fs::last_write_time(planted + "/index.mjs", future);
  for (const auto& entry : fs::recursive_directory_iterator(shared + "/Sample"))
    ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
  ASSERT_EQ(chown((shared + "/Sample").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod((shared + "/Sample").c_str(), 0755), 0);

  const std::string out = home / "result.json";
  const test::TProcessResult run = Run("Demo.Hello", {"-out", out}, {{"XDG_DOCUMENTS_DIR", shared}});
  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_FALSE(Exists(out)) << velmoran::testing::ReadFileText(out);
  const std::string error = velmoran::testing::ReadFileText(home / "result.error");
  EXPECT_NE(error.find("\"" + shared + "/Sample\" belongs to another user (uid 65534)"), std::string::npos) << error;
  const std::vector<RequestRecord> requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/logout");
  struct stat st {};
  ASSERT_EQ(lstat((shared + "/Sample").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
}

// Under umask 000 every folder a whole run makes, the standard parents in the home
// included (~/.local, ~/.local/share, ~/.local/state, ~/.config, ~/Documents), is the
// user's alone.
TEST_F(HostileInput, FoldersOfARunUnderUmask000AreTheUsersAlone) {
  if (!kRunsPastTheLogin) GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
  const std::string in = home / "args.json", out = home / "result.json";
  velmoran::testing::WriteFileText(in, R"({"count":2,"values":[1,2]})");
  const mode_t oldMask = umask(0);
  const test::TProcessResult run = Run("Demo.Hello", {"-in", in, "-out", out});
  umask(oldMask);
  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timedOut) << run.output;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string h = home.path();
  for (const std::string& made : {h + "/.local", h + "/.local/share", h + "/.local/share/Velmoran", h + "/.local/state",
                                  h + "/Documents", h + "/Documents/Sample", h + "/Documents/Sample/demo/Apps",
                                  h + "/Documents/Sample/demo/Classes"})
    EXPECT_TRUE(fs::is_directory(made)) << made;
  int folders = 0;
  for (const auto& entry : fs::recursive_directory_iterator(h)) {
    if (!entry.is_directory() || entry.is_symlink()) continue;
    ++folders;
    struct stat st {};
    ASSERT_EQ(lstat(entry.path().c_str(), &st), 0) << entry.path();
    EXPECT_EQ(st.st_mode & 077, 0u) << entry.path() << " has mode " << std::oct << (st.st_mode & 07777);
  }
  EXPECT_GT(folders, 8);
}

}  // namespace
