// A stop that must not wait for the server: once a stop signal arrived, a wait of this thread
// for the server that the signal interrupts (a read, a write, a connect) ends with an error at
// once instead of going on waiting, and a request that failed so is not sent again. The run's
// logout after the stop may then go to the server again, each wait cut to a short bound
// (AllowBoundedRequests).
//
// A signal interrupts the wait of one thread only: the waits of the other threads (a request of
// a task of the pool) are cut by CutWaitingRequests, which shuts the sockets they wait on.
//
// Threads: CutRequestsShort is async-signal-safe (a signal handler calls it); the rest may be
// called from any thread. The state is two atomics and the set of sockets waited on, under a
// mutex.
#pragma once

namespace velmoran {

// From now on an interrupted wait for the server fails.
void CutRequestsShort() noexcept;
// Whether requests are cut short and no bound allows them again.
bool RequestsCutShort() noexcept;
// Requests may go again, each wait for the server (connect, read, write) at most `boundMs`.
void AllowBoundedRequests(int boundMs) noexcept;
// The bound of AllowBoundedRequests; 0 while there is none.
int RequestBoundMs() noexcept;
// `waitMs` (-1 or 0: none, else milliseconds) within the bound, when there is one.
int BoundedWaitMs(int waitMs) noexcept;

// Once requests are cut short, shuts every socket a thread waits on for the server: the waits
// end at once. Not async-signal-safe: called after CutRequestsShort, off the signal handler.
void CutWaitingRequests() noexcept;

// A thread's wait on the socket `fd`, for as long as it lives; its owner closes the socket only
// after the wait is over. Made before the last look at RequestsCutShort, so that a cut from
// then on reaches the wait.
class TRequestWait {
public:
  explicit TRequestWait(int fd);
  ~TRequestWait();
  TRequestWait(const TRequestWait&) = delete;
  TRequestWait& operator=(const TRequestWait&) = delete;

private:
  int fFd;
};

}  // namespace velmoran
