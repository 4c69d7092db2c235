// -passwordstdin at a terminal: the program runs on a pseudo-terminal of its own and reads
// the password typed there. While it reads, the terminal echoes nothing typed (only the
// newline), its lines and Ctrl-C working as before; nothing typed appears in what the
// terminal shows; and after the run, whether it ended normally or was stopped by SIGINT or
// SIGTERM while it waited for the password, the terminal's mode is the one it had before. A
// stop at the prompt ends the run at once, as a stop before the login: its error file, its
// exit code, no login.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "typed-at-a-terminal-7Qx";
constexpr const char kBom[] = "\xEF\xBB\xBF";

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

struct TTerminalRun {
  bool started = false;
  bool echoTurnedOff = false;  // the terminal's echo went off while the program waited
  termios before{}, reading{}, after{};
  int exitCode = -1;
  int signal = 0;
  std::string shown;  // what the program's terminal showed
  std::chrono::steady_clock::duration stopToEnd{};  // from the stop signal to the program's end
};

// Reads what the terminal shows into `shown` until nothing more is there within `waitMs`.
void Drain(int master, std::string& shown, int waitMs) {
  pollfd p{master, POLLIN, 0};
  char buffer[4096];
  while (::poll(&p, 1, waitMs) > 0) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<size_t>(n));
  }
}

// Whether the process's main thread waits in a read of its standard input (read: system call
// 0, descriptor 0).
bool ReadsStandardInput(pid_t pid) {
  const std::string call = velmoran::testing::ReadFileText("/proc/" + std::to_string(pid) + "/syscall");
  return call.starts_with("0 0x0 ");
}

// Runs the program with `args` on a pseudo-terminal as its standard input, output and error
// (its controlling terminal). Once the terminal's echo is off, `typed` and a newline are
// typed, or, with a `stop` signal, the signal is sent instead.
TTerminalRun RunAtTerminal(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                           const std::string& typed, int stop) {
  TTerminalRun run;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  ::tcgetattr(slave, &run.before);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    if (slave > STDERR_FILENO) ::close(slave);
    ::close(master);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (pid < 0) {
    ::close(master);
    ::close(slave);
    return run;
  }
  run.started = true;
  // The program turns the echo off before it reads the password.
  int status = 0;
  bool ended = false;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(test::kSampleRunTimeLimitSeconds);
  const auto echoOff = [&] { return ::tcgetattr(slave, &run.reading) == 0 && !(run.reading.c_lflag & ECHO); };
  while (std::chrono::steady_clock::now() < limit) {
    Drain(master, run.shown, 10);
    if (echoOff()) {
      run.echoTurnedOff = true;
      break;
    }
    if (ReadsStandardInput(pid)) {  // it reads, with the echo on unless it went off just now
      run.echoTurnedOff = echoOff();
      break;
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
  }
  const auto stopped = std::chrono::steady_clock::now();
  if (!ended) {
    if (stop != 0) {
      ::kill(pid, stop);
    } else {
      const std::string line = typed + "\n";
      [[maybe_unused]] const ssize_t written = ::write(master, line.data(), line.size());
    }
  }
  while (!ended && std::chrono::steady_clock::now() < limit) {
    Drain(master, run.shown, 50);
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  run.stopToEnd = std::chrono::steady_clock::now() - stopped;
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  Drain(master, run.shown, 0);
  ::tcgetattr(slave, &run.after);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  ::close(master);
  ::close(slave);
  return run;
}

TEST(PasswordPrompt, ATypedPasswordIsNotShownAndTheTerminalKeepsItsMode) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false});
  struct Case {
    const char* what;
    int stop;  // the signal sent while the program waits for the password; 0: it is typed
    int exitCode;
    const char* text;  // the stopped run's error file
  } cases[] = {{"typed", 0, 0, ""},
               {"SIGINT", SIGINT, 130, "The run was stopped by SIGINT (Ctrl-C)."},
               {"SIGTERM", SIGTERM, 143, "The run was stopped by SIGTERM."}};
  std::vector<velmoran::testing::TempDir> homes(std::size(cases));
  std::vector<std::future<TTerminalRun>> runs;
  // Side by side.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string home = homes[i].path();
    velmoran::testing::WriteFileText(home + "/args.json", R"({"count":2,"values":[1,2]})");
    const std::vector<std::string> args = {test::ProgramUnderTest(), "-host", test::SampleHost(*server), "-user",
                                           kSampleUser, "-passwordstdin", "-app", "Demo.Hello",
                                           "-in", home + "/args.json", "-out", home + "/result.json"};
    const std::vector<std::string> environment =
        test::ChangedEnvironment({{"HOME", home}, {"XDG_CONFIG_HOME", ""}, {"XDG_CACHE_HOME", ""},
                                  {"XDG_DATA_HOME", ""}, {"XDG_STATE_HOME", ""}, {"XDG_DOCUMENTS_DIR", ""},
                                  {"XDG_RUNTIME_DIR", ""}, {"VELMORAN_CA_FILE", server->CaFile()},
                                  {"VELMORAN_PASSWORD", ""}});
    runs.push_back(std::async(std::launch::async, [args, environment, stop = cases[i].stop] {
      return RunAtTerminal(args, environment, kPassword, stop);
    }));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const TTerminalRun run = runs[i].get();
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.before.c_lflag & ECHO) << "a new terminal echoes";
    ASSERT_TRUE(run.echoTurnedOff) << "the echo stayed on; the terminal showed:\n" << run.shown;
    EXPECT_TRUE(run.reading.c_lflag & ECHONL) << "the newline is shown";
    EXPECT_TRUE(run.reading.c_lflag & ICANON) << "the line is edited as before";
    EXPECT_TRUE(run.reading.c_lflag & ISIG) << "Ctrl-C stops as before";
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.shown;
    EXPECT_EQ(run.shown.find(kPassword), std::string::npos) << run.shown;
    EXPECT_TRUE(SameMode(run.after, run.before)) << "the terminal's mode was not put back";
    if (c.stop == 0) {
      EXPECT_EQ(velmoran::testing::ReadFileText(homes[i] / "result.json"),
                std::string(kBom) + R"({"app":"Demo.Hello","count":2,"sum":3})");
    } else {
      // Well within the stop's grace (kStopGraceSeconds), after which the process would end
      // without its error file.
      EXPECT_LT(run.stopToEnd, std::chrono::seconds(9));
      EXPECT_EQ(velmoran::testing::ReadFileText(homes[i] / "result.error"), std::string(kBom) + c.text);
    }
  }
  // Only the run whose password was typed logged in.
  const std::vector<RequestRecord> requests = server->Requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const RequestRecord& r) { return r.path == "/login"; }),
            1);
}

}  // namespace
