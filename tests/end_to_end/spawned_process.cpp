/*
 * Starts a child with posix_spawnp on pipes, then passes through two phases under one deadline.
 * First a poll loop gathers both outputs and, when asked, sends one signal; once both pipes are
 * closed, a wait4 loop collects the exit status and processor time. Running out of time in either
 * phase leads to the same SIGKILL at the end. A caller checks started first, then timedOut, before
 * reading the exit code.
 */
#include "end_to_end/spawned_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace velmoran::test {

namespace {

// The pointers borrow the strings' memory, so the vector passed in must outlive the spawn call.
// The closing null is what ends argv and envp.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// The two are complementary: a plain exit(3) gives code 3 and signal 0, an end by SIGTERM gives
// code -1 and signal 15.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
int SignalOf(int status) { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

}  // namespace

std::string ProgramUnderTest() {
  const char* other = std::getenv("VELMORAN_E2E_PROGRAM");
  return other && *other ? other : VELMORAN_COMMAND_PROGRAM;
}

// With A=0, B=2 and C=3 inherited, the changes {A: "1", B: ""} give C=3, A=1: changed names are
// left out of the copy first, so none appears twice.
std::vector<std::string> ChangedEnvironment(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text(*entry);
    if (!changes.count(text.substr(0, text.find('=')))) environment.push_back(text);
  }
  for (const auto& [name, value] : changes)
    if (!value.empty()) environment.push_back(name + "=" + value);
  return environment;
}

TProcessResult RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                          int timeLimitSeconds, const TSignalWhen& signalWhen, const std::string& input) {
  bool signalled = signalWhen.signal == 0;
  TProcessResult result;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (!input.empty()) {
    // Close-on-exec keeps these ends out of processes that other threads spawn meanwhile; an
    // inherited write end would hold back the end of file.
    if (::pipe2(in, O_CLOEXEC) != 0) return result;
    // Written whole before the process starts (it must fit the pipe's buffer), so that no
    // write can meet a process that has ended already; then the end of the input.
    for (size_t done = 0; done < input.size();) {
      const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(in[1]);
  }
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    for (int fd : {in[0], out[0], out[1]})
      if (fd >= 0) ::close(fd);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in[0] >= 0)
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The duplicates on 1 and 2 lose the close-on-exec flag, so they survive the exec while the
  // original descriptors close.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<char*> argv = Pointers(args), envp = Pointers(environment);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  // The parent gives up its own write ends next; with them open, the reads below would never meet
  // the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (in[0] >= 0) ::close(in[0]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }
  result.started = true;
  // Both outputs are read until the process closes them or the time limit is reached.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
  char buffer[4096];
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&result.output, &result.errors};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      break;
    }
    // A signal that waits for the test's side looks again soon.
    const bool waitsForReady = !signalled && signalWhen.ready;
    const int leftMs = static_cast<int>(left.count());
    // No descriptor event tells that ready has turned true, hence the wait of at most 10 ms while
    // it is pending.
    const int ready = ::poll(fds, 2, waitsForReady ? std::min(10, leftMs) : leftMs);
    if (ready < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes means that every holder of the write end has closed it.
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;  // poll passes over it from now on
        continue;
      }
      texts[i]->append(buffer, static_cast<size_t>(n));
    }
    // An empty text is found at once, which leaves the moment to ready alone.
    if (!signalled && result.output.find(signalWhen.output) != std::string::npos &&
        (!signalWhen.ready || signalWhen.ready())) {
      ::kill(pid, signalWhen.signal);
      signalled = true;
    }
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) ::close(fd.fd);
  // A process that closed its output may still be on its way out.
  int status = 0;
  // WNOHANG keeps the deadline in force for a process that closed its outputs but runs on.
  while (!result.timedOut) {
    rusage usage{};
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) {
      result.processorSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      result.exitCode = ExitCodeOf(status);
      result.signal = SignalOf(status);
      return result;
    }
    if (done < 0 && errno != EINTR) return result;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.timedOut = true;
  ::kill(pid, SIGKILL);
  // Blocks only until the killed process is reaped, so that no zombie stays behind.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace velmoran::test
