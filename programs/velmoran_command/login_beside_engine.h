// The login of a run on a thread of its own while the main thread sets the script engine up
// (Tv8Engine::PrepareThread): the login waits on the server, the engine's set-up on the
// processor, and neither needs the other. The engine stays on the main thread, which makes
// it and runs every script.
//
// TLoginBesideEngine runs `login` on its thread and, when that answered true, `then` (the
// work after the login that needs no engine either: the session's class list). Nothing
// else may touch what they touch until Wait has returned. While it waits, the main thread
// runs its queue, so that work the login hands over to the main thread cannot block it.
// What `login` raised comes out of Wait; what `then` raised is kept for the caller to raise
// where that work would have been done on the main thread.
//
// When no thread can be started, the login runs in the constructor instead.
//
// Threads: made, waited for and destroyed on the main thread (MainThreadQueue).
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace velmoran {

class TLoginBesideEngine {
public:
  TLoginBesideEngine(std::function<bool()> login, std::function<void()> then);
  // Waits as Wait does when Wait was not called (what the thread raised is dropped).
  ~TLoginBesideEngine();
  TLoginBesideEngine(const TLoginBesideEngine&) = delete;
  TLoginBesideEngine& operator=(const TLoginBesideEngine&) = delete;

  // Waits for the thread, running the main thread's queue meanwhile; answers what `login`
  // answered or raises what it raised. Once only.
  bool Wait();
  // What `then` raised; null when it raised nothing or did not run. Valid after Wait.
  std::exception_ptr ThenFailure() const noexcept { return fThenFailure; }

private:
  // The login and the work after it, their outcome kept for Wait.
  void Body() noexcept;
  void Join() noexcept;

  std::function<bool()> fLogin;
  std::function<void()> fThen;

  std::atomic<bool> fDone{false};
  bool fLoggedIn = false;
  std::exception_ptr fLoginFailure;
  std::exception_ptr fThenFailure;
  std::thread fThread;
};

}  // namespace velmoran
