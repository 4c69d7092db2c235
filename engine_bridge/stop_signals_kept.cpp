/*
 * Runs a set-up function on a helper thread while the calling thread collects stop signals by
 * waiting for them. The helper ends the wait with a queued signal; the caller then joins it,
 * restores the saved signal actions, resends what it collected and restores its own mask. That
 * order matters: a resent signal must find the host's action in place.
 */
#include "engine_bridge/stop_signals_kept.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "engine_bridge/heap_text.h"

namespace velmoran::v8bridge {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The value the set-up's thread sends with its "done" to the waiting thread, so that a
// signal of the same number from elsewhere is not taken for it.
constexpr int kDoneValue = 0x5e70;

// A function because SIGRTMAX is not a compile-time constant in glibc.
int DoneSignal() { return SIGRTMAX; }

struct TKeptAction {
  int signal;
  struct sigaction action;
};

bool IsDefault(const struct sigaction& action) {
  // SA_SIGINFO is tested first: with it set, the handler is in sa_sigaction, which may share
  // storage with sa_handler.
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

std::vector<TKeptAction> HostActions() {
  std::vector<TKeptAction> kept;
  for (const int signal : kStopSignals) {
    TKeptAction host{signal, {}};
    if (::sigaction(signal, nullptr, &host.action) == 0 && !IsDefault(host.action)) kept.push_back(host);
  }
  return kept;
}

bool IsDone(const siginfo_t& info) {
  return info.si_signo == DoneSignal() && info.si_code == SI_QUEUE && info.si_pid == ::getpid() &&
         info.si_value.sival_int == kDoneValue;
}

}  // namespace

void RunKeepingStopSignals(const std::function<void()>& setUp) {
  const std::vector<TKeptAction> host = HostActions();
  sigset_t waited, before;
  sigemptyset(&waited);
  for (const int signal : kStopSignals) sigaddset(&waited, signal);
  sigaddset(&waited, DoneSignal());
  // Blocked before the helper starts, so the helper inherits the mask and a "done" sent early
  // stays pending until the wait takes it.
  if (::pthread_sigmask(SIG_BLOCK, &waited, &before) != 0) {
    setUp();
    return;
  }

  const pthread_t caller = ::pthread_self();
  std::latch waiting(1);
  bool usr1Blocked = false;
  std::exception_ptr failure;
  std::thread runner;
  try {
    runner = std::thread([&] {
      waiting.wait();
      try {
        setUp();
      } catch (...) {
        // An exception leaving the thread would end the process, and skipping the "done" below
        // would leave the caller waiting.
        failure = std::current_exception();
      }
      sigset_t now;
      // Read on this thread because the set-up changed this thread's mask, not the caller's.
      usr1Blocked = ::pthread_sigmask(SIG_SETMASK, nullptr, &now) == 0 && sigismember(&now, SIGUSR1) == 1;
      sigval value{};
      value.sival_int = kDoneValue;
      ::pthread_sigqueue(caller, DoneSignal(), value);
    });
  } catch (const std::exception& e) {
    LogLine(std::string("v8_init: the set-up runs without its own thread: ") + e.what());
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    setUp();
    return;
  }

  std::vector<int> taken;
  waiting.count_down();
  for (;;) {
    siginfo_t info{};
    if (::sigwaitinfo(&waited, &info) < 0) continue;  // EINTR: a handler of the host's ran
    if (IsDone(info)) break;
    // Repeats collapse: two SIGINTs are resent as one. A "done"-numbered signal that fails IsDone
    // is kept and resent too.
    if (std::find(taken.begin(), taken.end(), info.si_signo) == taken.end()) taken.push_back(info.si_signo);
  }
  // After the join, usr1Blocked and failure can be read without a race.
  runner.join();

  for (const TKeptAction& kept : host) ::sigaction(kept.signal, &kept.action, nullptr);
  // The signals are still blocked here, so they stay pending until the mask is restored. A SIGTERM
  // taken during the set-up then runs the host's handler, unless the host had blocked it.
  for (const int signal : taken) ::pthread_kill(caller, signal);
  if (usr1Blocked) sigaddset(&before, SIGUSR1);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace velmoran::v8bridge
