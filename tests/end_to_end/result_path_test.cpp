// The result path as a user may give it: a link of the user's own is written through (the
// result lands in the file it leads to, the link stays), and a FIFO, a folder or a link to a
// device is refused before the login with exit code 2, left as it was. So is the file of one
// of the program's standard descriptors (a captured output keeps its log lines), and the
// program's own log file; and closed
// standard descriptors read as an empty input and write nowhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
namespace fs = std::filesystem;

namespace {

constexpr const char kPassword[] = "result-path-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";
constexpr const char kArguments[] = R"({"count":2,"values":[1,2]})";

TEST(ResultPath, ALinkOfTheUsersIsWrittenThrough) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  std::unique_ptr<test::TAppRun> run = test::NewAppRun();
  velmoran::testing::TempDir elsewhere;
  const std::string target = elsewhere / "result.json";
  ASSERT_EQ(::symlink(target.c_str(), run->out.c_str()), 0);
  test::RunSampleApp(*run, *server, kPassword, "Demo.Hello", kArguments);
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(velmoran::testing::ReadFileText(target), std::string(kBom) + R"({"app":"Demo.Hello","count":2,"sum":3})");
  EXPECT_TRUE(fs::is_symlink(run->out)) << "the link stays";
  EXPECT_EQ(velmoran::testing::FolderEntries(elsewhere.path()), std::vector<std::string>{"result.json"});
}

TEST(ResultPath, WhatIsNoFileIsRefusedBeforeTheLogin) {
  const auto server = test::StartSampleServer({kPassword});
  // The null device, reached only through the link the case makes.
  const std::string nullDevice = fs::path("/dev") / "null";
  struct Case {
    const char* what;
    fs::file_type type;  // what the result path is after the run, as before it
  } cases[] = {{"fifo", fs::file_type::fifo}, {"folder", fs::file_type::directory}, {"link", fs::file_type::symlink}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<test::TAppRun> run = test::NewAppRun();
    switch (c.type) {
      case fs::file_type::fifo:
        ASSERT_EQ(::mkfifo(run->out.c_str(), 0600), 0);
        break;
      case fs::file_type::directory:
        ASSERT_EQ(::mkdir(run->out.c_str(), 0700), 0);
        break;
      default:
        ASSERT_EQ(::symlink(nullDevice.c_str(), run->out.c_str()), 0);
        break;
    }
    const size_t before = server->Requests().size();
    test::RunSampleApp(*run, *server, kPassword, "Demo.Hello", kArguments);
    test::ExpectEnded(*run, 2);
    const std::string complaint = "ERROR: 'out: " + run->out + "' is not a regular file.";
    EXPECT_NE(run->process.output.find(complaint), std::string::npos) << run->process.output;
    EXPECT_EQ(server->Requests().size(), before) << "no login";
    EXPECT_EQ(fs::symlink_status(run->out).type(), c.type);
    EXPECT_FALSE(fs::exists(run->error));
  }
}

constexpr const char kHelloResult[] = R"({"app":"Demo.Hello","count":2,"sum":3})";

struct TDescriptorCase {
  const char* name;
  // The shell's redirections of the program's descriptors; "{run}" is <home>/run.txt.
  std::string redirections;
  // After "-app Demo.Hello -in …"; "{out}" is the run's result path, "{run}" as above.
  std::vector<std::string> switches;
  int exitCode;
  std::string result;     // the result file's text after its mark; "" when none is written
  std::string errorFile;  // the error file's text after its mark; "" when none is written
  std::string runText;    // a text <home>/run.txt holds afterwards ("": not looked at)
  bool loggedIn;          // the server saw a login
};

void PrintTo(const TDescriptorCase& c, std::ostream* os) { *os << c.name; }

std::string Filled(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [mark, value] : values)
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  return text;
}

class StandardDescriptors : public ::testing::TestWithParam<TDescriptorCase> {};

TEST_P(StandardDescriptors, TheRunGoesAsTheDescriptorsAllow) {
  const TDescriptorCase& c = GetParam();
#ifndef VELMORAN_END_TO_END
  if (!c.result.empty()) GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  std::unique_ptr<test::TAppRun> run = test::NewAppRun();
  velmoran::testing::WriteFileText(run->in, kArguments);
  const std::string runFile = run->home / "run.txt";
  const std::map<std::string, std::string> values = {
      {"{run}", runFile},
      {"{out}", run->out},
      {"{host}", test::SampleHost(*server)},
      {"{log}", run->home / ".local/state/Velmoran/velmoran.command/velmoran.command.log"}};
  std::vector<std::string> switches = {"-app", "Demo.Hello", "-in", run->in};
  for (const std::string& s : c.switches) switches.push_back(Filled(s, values));
  test::TSampleRun sample{run->home.path(), kPassword};
  sample.redirections = Filled(c.redirections, values);
  run->process = test::RunSample(*server, sample, switches);

  // A run that waited for ever would end only at the time limit.
  test::ExpectEnded(*run, c.exitCode);
  const std::string runText = fs::exists(runFile) ? velmoran::testing::ReadFileText(runFile) : "";
  if (c.result.empty()) {
    EXPECT_FALSE(fs::exists(run->out));
  } else {
    EXPECT_EQ(run->Result(), kBom + c.result) << run->process.output << runText;
  }
  EXPECT_EQ(run->Error(), c.errorFile.empty() ? "" : kBom + Filled(c.errorFile, values));
  if (!c.runText.empty()) EXPECT_NE(runText.find(Filled(c.runText, values)), std::string::npos) << runText;
  bool loggedIn = false;
  for (const auto& request : server->Requests()) loggedIn = loggedIn || request.path == "/login";
  EXPECT_EQ(loggedIn, c.loggedIn);
  // What the program wrote to a closed descriptor landed in no file of its own: the log's
  // record of the user is in the log file once, never echoed into another file (or twice into
  // the log's own).
  size_t userRecords = 0;
  for (const auto& entry : fs::recursive_directory_iterator(run->home.path())) {
    if (!entry.is_regular_file() || entry.path() == runFile) continue;
    const std::string text = velmoran::testing::ReadFileText(entry.path());
    for (size_t at = text.find("  User: demo"); at != std::string::npos; at = text.find("  User: demo", at + 1))
      ++userRecords;
  }
  EXPECT_LE(userRecords, 1u);
}

const std::string kNoStandardInput =
    "The server refused the user (from -user) and the empty password: standard input (-passwordstdin) ended before "
    "its first line.";
const std::string kTheLogsFile = "' is the file of the program's standard output, which the run writes its log to: "
                                 "the result needs a file of its own.";

INSTANTIATE_TEST_SUITE_P(
    Runs, StandardDescriptors,
    ::testing::Values(
        // A closed standard input reads as an empty one: the empty password, its hint, no wait.
        TDescriptorCase{"ClosedInputWithPasswordStdin", "<&- >{run}", {"-passwordstdin", "-out", "{out}"}, 3, "",
                        "Failed login to {host} with demo/****\r\n" + kNoStandardInput, kNoStandardInput, true},
        // Closed outputs go nowhere; the run and its result are as ever.
        TDescriptorCase{"ClosedOutputs", ">&- 2>&-", {"-out", "{out}"}, 0, kHelloResult, "", "", true},
        // The captured output is no result file, by any of its names; the log lines stay.
        TDescriptorCase{"OutIsDevStdout", ">{run}", {"-out", "/dev/stdout"}, 2, "", "",
                        "ERROR: 'out: /dev/stdout" + kTheLogsFile, false},
        TDescriptorCase{"OutIsTheCapturedFile", ">{run}", {"-out", "{run}"}, 2, "", "",
                        "ERROR: 'out: {run}" + kTheLogsFile, false},
        // Nor is the program's own log file, which the result would replace.
        TDescriptorCase{"OutIsTheOwnLogFile", ">{run}", {"-out", "{log}"}, 2, "", "",
                        "ERROR: 'out: {log}' is the program's log file: the result needs a file of its own.", false},
        // A result file of its own beside the captured output is written.
        TDescriptorCase{"OutBesideTheCapturedFile", ">{run}", {"-out", "{out}"}, 0, kHelloResult, "", "  User: demo",
                        true}),
    [](const ::testing::TestParamInfo<TDescriptorCase>& info) { return std::string(info.param.name); });

// With its outputs closed, what the run writes to standard error is lost and never taken for
// anything of its own: here every log record fails and is reported there, and the run sleeps
// past the time a stop signal is given to end (a stop's wake-up would end it with 128).
TEST(StandardDescriptors, WhatGoesToAClosedStandardErrorIsNoStop) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  std::unique_ptr<test::TAppRun> run = test::NewAppRun();
  velmoran::testing::WriteFileText(run->in, R"({"ms":12000})");
  // A folder where the log file goes: the log cannot write a record.
  fs::create_directories(run->home / ".local/state/Velmoran/velmoran.command/velmoran.command.log");
  test::TSampleRun sample{run->home.path(), kPassword};
  sample.redirections = ">&- 2>&-";
  run->process = test::RunSample(*server, sample, {"-app", "Demo.Sleeping", "-in", run->in, "-out", run->out});
  test::ExpectEnded(*run, 0);
  EXPECT_NE(run->Result().find(R"("app":"Demo.Sleeping")"), std::string::npos) << run->Result();
  EXPECT_EQ(run->Error(), "");
}

}  // namespace
