// Failures that tell the user what to do: the failure's own text stays as it is, and a hint
// follows it in the log (echoed on standard output) and in the error file, on a line of its
// own. Each case is a run of the program against the sample system.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <map>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "hints-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

struct THintCase {
  const char* name;
  std::map<std::string, std::string> environment;  // changes; "" removes the variable
  // "{host}" is the server, "{in}" the arguments file, "{channel}" a channel, "{closed}" an
  // address where nothing listens.
  std::vector<std::string> switches;
  std::string arguments;               // the arguments file's text
  int exitCode;
  std::string errorFile;  // the error file's text after its mark ("" when none is written)
  bool errorFileEnd;      // errorFile is the end of the text only (the system's reason comes before it)
  std::vector<std::string> logged;  // texts the log (standard output) holds
};

// "127.0.0.1:<port>" of a port that nothing listens on: one the system gave a socket that is
// closed again.
std::string ClosedAddress() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (fd >= 0) ::close(fd);
  return bound ? "127.0.0.1:" + std::to_string(ntohs(address.sin_port)) : "127.0.0.1:1";
}

std::string Filled(std::string text, const std::string& host, const std::string& in, const std::string& channel) {
  static const std::string closed = ClosedAddress();
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{host}", host}, {"{in}", in},
                                    {"{channel}", channel}, {"{closed}", closed}})
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  return text;
}

// The environment of a run in its own HOME against the server, with the right password.
std::map<std::string, std::string> RunEnvironment(const std::string& home, const testserver::TestServer& server) {
  return {{"HOME", home},
          {"XDG_CONFIG_HOME", ""},
          {"XDG_CACHE_HOME", ""},
          {"XDG_DATA_HOME", ""},
          {"XDG_STATE_HOME", ""},
          {"XDG_DOCUMENTS_DIR", ""},
          {"XDG_RUNTIME_DIR", ""},
          {"VELMORAN_CA_FILE", server.CaFile()},
          {"VELMORAN_ALLOW_PLAIN_TCP", ""},
          {"VELMORAN_PASSWORD", kPassword}};
}

// Test names and messages show the case by its name.
void PrintTo(const THintCase& c, std::ostream* os) { *os << c.name; }

class UserHints : public ::testing::TestWithParam<THintCase> {};

TEST_P(UserHints, TheHintFollowsTheFailure) {
  const THintCase& c = GetParam();
  const auto server = test::StartSampleServer({kPassword});
  velmoran::testing::TempDir home;
  const std::string in = home / "args.json", out = home / "result.json", error = home / "result.error";
  velmoran::testing::WriteFileText(in, c.arguments);
  const std::string host = test::SampleHost(*server);
  const std::string channel = "velmoran-no-channel-" + std::to_string(::getpid());

  std::map<std::string, std::string> environment = RunEnvironment(home.path(), *server);
  for (const auto& [name, value] : c.environment) environment[name] = value;
  std::vector<std::string> args = {test::ProgramUnderTest()};
  for (const std::string& s : c.switches) args.push_back(Filled(s, host, in, channel));
  args.insert(args.end(), {"-out", out});
  const test::TProcessResult run = test::RunProcess(args, test::ChangedEnvironment(environment),
                                                    test::kSampleRunTimeLimitSeconds);

  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timedOut) << run.output;
  test::ExpectNoFaultReport(run);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  EXPECT_EQ(run.errors, "");
  if (c.errorFile.empty()) {
    EXPECT_FALSE(std::filesystem::exists(error)) << velmoran::testing::ReadFileText(error);
  } else {
    ASSERT_TRUE(std::filesystem::exists(error)) << run.output;
    const std::string text = velmoran::testing::ReadFileText(error);
    const std::string expected = Filled(c.errorFile, host, in, channel);
    if (c.errorFileEnd) {
      EXPECT_TRUE(text.starts_with(kBom)) << text;
      EXPECT_TRUE(text.ends_with("\r\n" + expected)) << text;
    } else {
      EXPECT_EQ(text, kBom + expected);
    }
  }
  for (const std::string& text : c.logged)
    EXPECT_NE(run.output.find(Filled(text, host, in, channel)), std::string::npos)
        << "no \"" << Filled(text, host, in, channel) << "\" in\n" << run.output;
}

const std::string kNoPassword =
    "No password was given: set VELMORAN_PASSWORD, or give it with -passwordstdin (the first line of standard input) "
    "or -password <password>.";
const std::string kNoStandardInput =
    "The server refused the user (from -user) and the empty password: standard input (-passwordstdin) ended before "
    "its first line.";
const std::string kUnresolvable =
    "The host name no-such-host.invalid cannot be resolved: check the host given with -host.";
const std::string kNoServer = "No server was given: name it with -host <host>[:<port>].";
const std::string kRefusedFromEnvironment =
    "The server refused the user (from -user) and the password (from the environment variable VELMORAN_PASSWORD): "
    "check both.";
const std::string kNoServerAnswers =
    "No server answers at {closed}: check the host and port given with -host, and that the server runs there.";
const std::string kUntrusted =
    "The server's certificate cannot be verified with the trusted certificate authorities: name the PEM file of the "
    "authority that issued it in VELMORAN_CA_FILE (or in the setting \"CAFile\").";
const std::string kNoChannel =
    "The shared memory \"/{channel}\" cannot be opened: No such file or directory. The hosting program makes the "
    "channel (the shared memory and its two semaphores) before it starts the program with -apprunner "
    "(docs/hosting.md).";

INSTANTIATE_TEST_SUITE_P(
    Runs, UserHints,
    ::testing::Values(
        // -passwordstdin with a standard input that ends at once: the empty password, and a
        // hint that says why it was empty.
        THintCase{"EmptyStandardInput",
                  {},
                  {"-host", "{host}", "-user", "demo", "-passwordstdin", "-app", "Demo.Hello", "-in", "{in}"},
                  "{}",
                  3,
                  "Failed login to {host} with demo/****\r\n" + kNoStandardInput,
                  false,
                  {"ERROR: Failed login to {host} with demo/****", kNoStandardInput}},
        // No password from anywhere: the server refuses the login as it refuses a wrong one.
        THintCase{"NoPassword",
                  {{"VELMORAN_PASSWORD", ""}},
                  {"-host", "{host}", "-user", "demo", "-app", "Demo.Hello", "-in", "{in}"},
                  "{}",
                  3,
                  "Failed login to {host} with demo/****\r\n" + kNoPassword,
                  false,
                  {"ERROR: Failed login to {host} with demo/****", kNoPassword}},
        // A wrong password: where the user and the password came from.
        THintCase{"WrongPassword",
                  {{"VELMORAN_PASSWORD", "not-the-password"}},
                  {"-host", "{host}", "-user", "demo", "-app", "Demo.Hello", "-in", "{in}"},
                  "{}",
                  3,
                  "Failed login to {host} with demo/****\r\n" + kRefusedFromEnvironment,
                  false,
                  {"ERROR: Failed login to {host} with demo/****", kRefusedFromEnvironment}},
        // Nothing listens on the port: no server answers there.
        THintCase{"NoServerAnswers",
                  {},
                  {"-host", "{closed}", "-user", "demo", "-app", "Demo.Hello", "-in", "{in}"},
                  "{}",
                  3,
                  "Server '127.0.0.1' is not accessable!\r\nCannot connect to {closed}: Connection refused\r\n" +
                      kNoServerAnswers,
                  false,
                  {"ERROR: Server '127.0.0.1' is not accessable!", kNoServerAnswers}},
        // A host name that gives no address (the .invalid names never resolve).
        THintCase{"UnresolvableHost",
                  {},
                  {"-host", "no-such-host.invalid", "-user", "demo", "-app", "Demo.Hello", "-in", "{in}"},
                  "{}",
                  3,
                  kUnresolvable,
                  true,
                  {"ERROR: Server 'no-such-host.invalid' is not accessable!", kUnresolvable}},
        THintCase{"NoHost",
                  {},
                  {"-user", "demo", "-app", "Demo.Hello", "-in", "{in}"},
                  "{}",
                  3,
                  kNoServer,
                  true,
                  {"ERROR: Server '' is not accessable!", kNoServer}},
        // The test CA is in no store of the system.
        THintCase{"UntrustedCertificate",
                  {{"VELMORAN_CA_FILE", ""}},
                  {"-host", "{host}", "-user", "demo", "-app", "Demo.Hello", "-in", "{in}"},
                  "{}",
                  3,
                  kUntrusted,
                  true,
                  {kUntrusted}},
        // The complaint as it always was, then the reader's reason and where it stopped; no error file.
        THintCase{"BadJsonArguments",
                  {},
                  {"-host", "{host}", "-user", "demo", "-app", "Demo.Hello", "-in", "{in}"},
                  R"({"a": 1,,})",  // the reader stops at the second comma, offset 8
                  2,
                  "",
                  false,
                  {"ERROR: 'in: {in}' file must contain a valid JSON.",
                   "DESCRIPTION: Missing a name for object member. (at offset 8)"}},
        THintCase{"MissingChannel",
                  {},
                  {"-host", "{host}", "-user", "demo", "-apprunner", "{channel}"},
                  "{}",
                  4,
                  "Failed to create shared memory at \"{channel}\". Error: 2\r\n" + kNoChannel,
                  false,
                  {"ERROR: Failed to create shared memory at \"{channel}\". Error: 2", kNoChannel}}),
    [](const ::testing::TestParamInfo<THintCase>& info) { return std::string(info.param.name); });

// -passwordstdin reading an input without end (/dev/zero) takes no more than the line's bound
// and is refused before the login: the run ends (a run that read on would be ended only by
// its time limit), with the refusal in the log and the error file.
TEST(UserHintsPasswordLine, AnInputWithoutEndIsRefusedBeforeTheLogin) {
  const auto server = test::StartSampleServer({kPassword});
  velmoran::testing::TempDir home;
  const std::string out = home / "result.json", error = home / "result.error";
  const std::string refusal = "The password line of standard input (-passwordstdin) is longer than 4096 bytes.";
  const test::TProcessResult run = test::RunProcess(
      {"/bin/sh", "-c", "exec \"$0\" \"$@\" </dev/zero", test::ProgramUnderTest(), "-host", test::SampleHost(*server),
       "-user", "demo", "-passwordstdin", "-app", "Demo.Hello", "-out", out},
      test::ChangedEnvironment(RunEnvironment(home.path(), *server)), test::kSampleRunTimeLimitSeconds);
  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timedOut) << run.output;
  test::ExpectNoFaultReport(run);
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.output.find("ERROR: " + refusal), std::string::npos) << run.output;
  EXPECT_EQ(velmoran::testing::ReadFileText(error), kBom + refusal);
  for (const auto& request : server->Requests()) EXPECT_NE(request.path, "/login");
}

// Holds 127.0.0.1:<port> while it lives, unless another program listens on it already.
class TPortHolder {
public:
  explicit TPortHolder(uint16_t port) {
    fFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connections of earlier debugger sessions that linger on the port (TIME_WAIT) do
    // not keep it from being held; a program that listens on it does.
    const int reuse = 1;
    fHeld = fFd >= 0 && ::setsockopt(fFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
            ::bind(fFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fFd, 1) == 0;
    fTakenByAnother = !fHeld && errno == EADDRINUSE;
  }
  ~TPortHolder() {
    if (fFd >= 0) ::close(fFd);
  }
  TPortHolder(const TPortHolder&) = delete;
  TPortHolder& operator=(const TPortHolder&) = delete;
  bool Taken() const { return fHeld || fTakenByAnother; }

private:
  int fFd = -1;
  bool fHeld = false;
  bool fTakenByAnother = false;
};

// The debugger's port held by another program: the run goes on without the debugger, and
// the warning is followed by the port and who holds it.
TEST(UserHintsDebugger, ATakenPortIsNamed) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  TPortHolder holder(9222);
  ASSERT_TRUE(holder.Taken()) << "port 9222 could not be taken";
  const auto server = test::StartSampleServer({kPassword});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Hello", R"({"count":2,"values":[1,2]})", {"-debug"});
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) + R"({"app":"Demo.Hello","count":2,"sum":3})");
  for (const char* text :
       {"ERROR: Only one debugging session is allowed at time.",
        "ERROR: The debugger's port 9222 (127.0.0.1:9222) is held by another program: end that program to debug "
        "this one. The run goes on without the debugger."})
    EXPECT_NE(run->process.output.find(text), std::string::npos) << "no \"" << text << "\" in\n" << run->process.output;
}

}  // namespace
