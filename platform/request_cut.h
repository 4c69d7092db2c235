// A stop that must not wait for the server: once a stop signal arrived, a wait of this thread
// for the server that the signal interrupts (a read, a write, a connect) ends with an error at
// once instead of going on waiting, a request that failed so is not sent again, and a request
// not yet written is not written at all.
//
// Two kinds of exchange go on past a stop, each wait of them bounded:
// - the run's logout, with the reconnect and the re-login that carry it (TRequestsPastStop):
//   nothing of it is cut short, each of its waits takes at most kStopLogoutBoundMs, and one
//   under way when the stop came has as long from the stop;
// - the answer to a request written before the stop (TAnswerPastStop, the login's): a server
//   that answered a login holds a session for the user, which the run then logs out of; it may
//   come until kStopLogoutBoundMs after the stop, then its wait is cut short too.
//
// A signal interrupts the wait of one thread only: the waits of the other threads (a request of
// a task of the pool) are cut by CutWaitingRequests, which shuts the sockets they wait on; the
// waits let go on past the stop that were under way when it came are cut, when still waiting,
// by CutOverdueWaits once the bound has passed.
//
// Threads: CutRequestsShort is async-signal-safe (a signal handler calls it); the rest may be
// called from any thread. The state is a few atomics, the set of waits under way under a mutex,
// and the two scopes of the calling thread.
#pragma once

namespace velmoran {

// The longest wait for the server of each step of an exchange that goes on past a stop (a
// connect, an answer): a stop does not wait for a server that keeps an answer back.
inline constexpr int kStopLogoutBoundMs = 2000;
// The error of a wait that a stop ended, or of a request that it kept from the server.
inline constexpr char kCutShortText[] = "The wait for the server was cut short by a stop";

// From now on an interrupted wait for the server fails, and no request is written.
void CutRequestsShort() noexcept;
// Whether the calling thread's requests are cut short: a stop came and neither of the scopes
// below lets them go on.
bool RequestsCutShort() noexcept;
// `waitMs` (-1 or 0: none, else milliseconds) within the bound of the calling thread's scope
// once a stop came; unchanged otherwise.
int BoundedWaitMs(int waitMs) noexcept;

// Once requests are cut short, shuts every socket a thread waits on for the server, except the
// waits that go on past the stop: the waits end at once. Not async-signal-safe: called after
// CutRequestsShort, off the signal handler.
void CutWaitingRequests() noexcept;
// Called kStopLogoutBoundMs after the stop: shuts the sockets of the waits that went on past it
// and began before it (their own time limit may be far longer).
void CutOverdueWaits() noexcept;

// A thread's wait on the socket `fd`, for as long as it lives; its owner closes the socket only
// after the wait is over. Made before the last look at RequestsCutShort and BoundedWaitMs, so
// that a cut from then on reaches the wait.
class TRequestWait {
public:
  explicit TRequestWait(int fd);
  ~TRequestWait();
  TRequestWait(const TRequestWait&) = delete;
  TRequestWait& operator=(const TRequestWait&) = delete;

  int Fd() const noexcept { return fFd; }
  // The wait goes on past a stop (one of the scopes below was open when it was made).
  bool PastStop() const noexcept { return fPastStop; }
  // No stop had come when the wait was made.
  bool BeganBeforeStop() const noexcept { return fBeganBeforeStop; }

private:
  int fFd;
  bool fPastStop;
  bool fBeganBeforeStop;
};

// While it lives, the calling thread's requests go to the server also after a stop (the run's
// logout, and the reconnect and re-login that carry it), each wait bounded. Nests.
class TRequestsPastStop {
public:
  TRequestsPastStop() noexcept;
  ~TRequestsPastStop();
  TRequestsPastStop(const TRequestsPastStop&) = delete;
  TRequestsPastStop& operator=(const TRequestsPastStop&) = delete;
};

// While it lives, the calling thread waits for the answer to a request it wrote before a stop
// until kStopLogoutBoundMs after the stop. Made once the request is written. Nests.
class TAnswerPastStop {
public:
  TAnswerPastStop() noexcept;
  ~TAnswerPastStop();
  TAnswerPastStop(const TAnswerPastStop&) = delete;
  TAnswerPastStop& operator=(const TAnswerPastStop&) = delete;
};

}  // namespace velmoran
