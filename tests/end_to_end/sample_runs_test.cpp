// The program against the sample system, each run a process of its own: it logs in as
// "demo", runs the application named by -app through the generic application and writes
// the result file, or the error file next to it.
#include <gtest/gtest.h>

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

namespace {

constexpr const char kPassword[] = "sample-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";
constexpr const char kArguments[] = R"({"count":2,"values":[1,2]})";

// The log lines of a login, in this order.
const std::vector<std::string> kLoginLines = {"  User: ",         "  SystemUser: ", "  ApplicationDataDir: ",
                                              "  MyDocuments: ",  "  CacheRootDir: ", "  AppsRootDir: ",
                                              "  TempDir: ",      "  LogDir: "};

struct TRunCase {
  const char* name;
  std::string app;
  bool rightPassword;
  bool corrupt;
  int exitCode;
  std::string result;                    // the result file's exact content; none when empty
  std::vector<std::string> errorParts;   // what the error file holds; none when empty
  bool errorExact = false;               // the error file is its one part, after the BOM
  std::string arguments = kArguments;    // the -in file's content
  // More of the program's environment; "<port>" in a value stands for the server's port.
  std::map<std::string, std::string> environment = {};
};

void PrintTo(const TRunCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Whether each of the labels begins a line's text (after the log's own prefix) in the
// order given; the first must be followed by the user's name.
void ExpectLoginLines(const std::string& output) {
  const std::vector<std::string> lines = Lines(output);
  size_t next = 0;
  for (const std::string& label : kLoginLines) {
    while (next < lines.size() && lines[next].find(label) == std::string::npos) ++next;
    ASSERT_LT(next, lines.size()) << "no line \"" << label << "\" after the ones before it in:\n" << output;
    if (label == kLoginLines.front()) {
      EXPECT_TRUE(lines[next].ends_with(label + "demo")) << lines[next];
    }
    ++next;
  }
}

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Whether a file of that name lies anywhere below the folder.
bool FileBelow(const std::string& folder, const std::string& name) {
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().filename() == name) return true;
  return false;
}

std::string CaseName(const ::testing::TestParamInfo<TRunCase>& run) { return run.param.name; }

class SampleRuns : public ::testing::TestWithParam<TRunCase> {};

TEST_P(SampleRuns, WritesWhatTheRunGave) {
  const TRunCase& c = GetParam();
#ifndef VELMORAN_END_TO_END
  // A run that gets past the login needs every script class that a context's start-up
  // scripts construct, among them the classes of data classes (__class, __record).
  if (c.rightPassword) GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  ServerOptions options;
  options.store = true;
  TestServer server(options);
  LoadSample(server, {kPassword, c.corrupt});

  velmoran::testing::TempDir home;
  const std::string in = home / "args.json", out = home / "result.json", error = home / "result.error";
  velmoran::testing::WriteFileText(in, c.arguments);
  test::TSampleRun sample{home.path(), c.rightPassword ? kPassword : "not-the-password"};
  for (auto [name, value] : c.environment) {
    if (const size_t at = value.find("<port>"); at != std::string::npos) value.replace(at, 6, std::to_string(server.Port()));
    sample.environment[name] = value;
  }
  const std::string host = test::SampleHost(server);
  const test::TProcessResult run = test::RunSample(server, sample, {"-app", c.app, "-in", in, "-out", out});

  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timedOut) << run.output;
  test::ExpectNoFaultReport(run);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
  // Engine warnings and the library's notes go to the log: a run writes nothing to stderr.
  EXPECT_EQ(run.errors, "");
  if (c.result.empty()) {
    EXPECT_FALSE(Exists(out));
  } else {
    EXPECT_EQ(velmoran::testing::ReadFileText(out), kBom + c.result);
    EXPECT_FALSE(Exists(error)) << velmoran::testing::ReadFileText(error);
  }
  if (c.errorParts.empty()) {
    EXPECT_FALSE(Exists(error)) << velmoran::testing::ReadFileText(error);
  } else {
    const std::string text = velmoran::testing::ReadFileText(error);
    EXPECT_TRUE(text.starts_with(kBom)) << text;
    for (std::string part : c.errorParts) {
      if (const size_t at = part.find("<host>"); at != std::string::npos) part.replace(at, 6, host);
      if (c.errorExact)
        EXPECT_EQ(text, kBom + part);
      else
        EXPECT_NE(text.find(part), std::string::npos) << "no \"" << part << "\" in " << text;
    }
    // The application's frames only: none of the engine's own scripts.
    EXPECT_EQ(text.find("evalmachine."), std::string::npos) << text;
    EXPECT_EQ(text.find("node:internal"), std::string::npos) << text;
    // Module paths are shown below the cache root, never with it (the hash text names the
    // local copy it refused).
    if (!c.corrupt) {
      EXPECT_EQ(text.find(home.path()), std::string::npos) << text;
    }
  }
  if (c.rightPassword) ExpectLoginLines(run.output);
  if (c.corrupt) {
    EXPECT_FALSE(FileBelow(home.path(), "sum.mjs")) << "a file that failed its hash check was kept";
  }

  const std::vector<RequestRecord> requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().path, "/login");
  if (c.rightPassword) {
    EXPECT_EQ(requests.back().path, "/logout");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sample, SampleRuns,
    ::testing::Values(
        TRunCase{"Hello", "Demo.Hello", true, false, 0, R"({"app":"Demo.Hello","count":2,"sum":3})", {}},
        // The failed-login text, then the hint of where the password came from.
        TRunCase{"WrongPassword", "Demo.Hello", false, false, 3, "",
                 {"Failed login to <host> with demo/****\r\nThe server refused the user (from -user) and the password "
                  "(from the environment variable VELMORAN_PASSWORD): check both."},
                 true},
        TRunCase{"FailingApp", "Demo.Failing", true, false, 1, "",
                 {"Demo.Failing stops here on purpose.", "Demo/Failing/index.mjs"}},
        TRunCase{"CorruptFile", "Demo.Hello", true, true, 1, "", {"Retrieved file hash does not match!"}},
        TRunCase{"MissingApp", "Demo.Missing", true, false, 1, "",
                 {"Cannot import Demo.Missing. Module Demo.Missing does not exist in the system.",
                  "System/Launcher/index.mjs"}},
        TRunCase{"NeverSettles", "Demo.Waiting", true, false, 1, "",
                 {"The promise can never settle: the script has no pending work left"}, true},
        // Script values that native code still holds when the run ends: objects of the
        // arguments file, and objects the application leaves in its arguments, a record of a
        // data class it imported and a command.
        TRunCase{"ObjectArguments", "Demo.Hello", true, false, 0, R"({"app":"Demo.Hello","count":2,"sum":3})", {},
                 false, R"({"count":2,"values":[1,2],"options":{}})"},
        TRunCase{"ArrayOfObjects", "Demo.Hello", true, false, 0, R"({"app":"Demo.Hello","count":1,"sum":5})", {},
                 false, R"({"a":[{"b":1}],"count":1,"values":[5]})"},
        TRunCase{"KeptScriptObjects", "Demo.Keeper", true, false, 0,
                 R"({"app":"Demo.Keeper","options":1,"nested":1,"description":"kept"})", {}, false,
                 R"({"nested":[{"b":1}],"options":{"o":1}})"},
        // Chat requests that fail: the promise rejects in the application, which fails.
        TRunCase{"ChatRefused", "Demo.Asking", true, false, 1, "", {"ECONNREFUSED"}, false, kArguments,
                 {{"VELMORAN_OPENAI_TOKEN", "chat-token"}, {"VELMORAN_OPENAI_HOST", "127.0.0.1:1"}}},
        TRunCase{"ChatUntrustedCertificate", "Demo.Asking", true, false, 1, "", {"unable to verify"}, false,
                 kArguments,
                 {{"VELMORAN_OPENAI_TOKEN", "chat-token"}, {"VELMORAN_OPENAI_HOST", "127.0.0.1:<port>"}}}),
    CaseName);

}  // namespace
