#include "programs/velmoran_command/stop_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/main_thread_wake.h"
#include "platform/mutex.h"
#include "platform/request_cut.h"
#include "programs/velmoran_command/terminal_echo.h"

namespace velmoran {

namespace {

std::atomic<int> g_signal{0};
int g_wake[2] = {-1, -1};  // the handler writes, the watcher reads
TMutex g_hook_mutex;
std::function<void()> g_hook GUARDED_BY(g_hook_mutex);
std::atomic<bool> g_installed{false};

void OnSignal(int signal) {
  // Only async-signal-safe calls here. A terminal whose echo a password's read turned off
  // gets its mode back, whether the run stops or ends at once.
  RestoreTerminalEcho();
  int none = 0;
  if (!g_signal.compare_exchange_strong(none, signal)) _exit(StopExitCode(none));
  // A wait for the server that this signal interrupts ends now.
  CutRequestsShort();
  const char byte = 1;
  const int saved = errno;
  [[maybe_unused]] const ssize_t written = ::write(g_wake[1], &byte, 1);
  errno = saved;
  WakeMainThread();
}

void Watch() {
  char byte;
  while (::read(g_wake[0], &byte, 1) < 0 && errno == EINTR) {
  }
  const int signal = g_signal.load();
  // The waits for the server of the threads the signal did not interrupt end too.
  CutWaitingRequests();
  {
    TMutexLock lock(g_hook_mutex);
    if (g_hook) g_hook();
  }
  // The waits let go on past the stop (a login's answer, a logout under way) have their
  // bound.
  std::this_thread::sleep_for(std::chrono::milliseconds(kStopLogoutBoundMs));
  CutOverdueWaits();
  std::this_thread::sleep_for(std::chrono::seconds(kStopGraceSeconds) - std::chrono::milliseconds(kStopLogoutBoundMs));
  // Still here: the stop did not finish in time.
  RestoreTerminalEcho();
  _exit(StopExitCode(signal));
}

void Handle(int signal) {
  struct sigaction action = {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

TStopSignalsHeld::TStopSignalsHeld() {
  const sigset_t stops = StopSignalSet();
  fHeld = ::pthread_sigmask(SIG_BLOCK, &stops, &fBefore) == 0;
}

TStopSignalsHeld::~TStopSignalsHeld() {
  KeepStopSignals();
  if (fHeld) ::pthread_sigmask(SIG_SETMASK, &fBefore, nullptr);
}

void InstallStopSignals() {
  static const bool watching = [] {
    if (::pipe2(g_wake, O_CLOEXEC) != 0) return false;
    // Made with the stop signals blocked, which it keeps: they reach the main thread.
    const TStopSignalsHeld held;
    std::thread(&Watch).detach();
    return true;
  }();
  // Without its watcher a signal keeps its default: the process ends.
  g_installed = watching;
  KeepStopSignals();
}

void KeepStopSignals() {
  if (!g_installed) return;
  for (const int signal : kStopSignals) Handle(signal);
}

int StopSignal() { return g_signal.load(); }

int StopExitCode(int signal) { return 128 + signal; }

void SetStopHook(std::function<void()> hook) {
  TMutexLock lock(g_hook_mutex);
  g_hook = std::move(hook);
}

const char* StopText(int signal) {
  switch (signal) {
    case SIGTERM:
      return "The run was stopped by SIGTERM.";
    case SIGHUP:
      return "The run was stopped by SIGHUP.";
    default:
      return "The run was stopped by SIGINT (Ctrl-C).";
  }
}

}  // namespace velmoran
