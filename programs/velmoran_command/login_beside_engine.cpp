#include "programs/velmoran_command/login_beside_engine.h"

#include <system_error>
#include <utility>

#include "common/services/log.h"
#include "platform/main_thread_queue.h"

namespace velmoran {

namespace {

// How long the waiting main thread sleeps at most between two looks at the login thread
// (it is woken at once when the login ends).
constexpr int kWaitStepMs = 100;

}  // namespace

TLoginBesideEngine::TLoginBesideEngine(std::function<bool()> login, std::function<void()> then)
    : fLogin(std::move(login)), fThen(std::move(then)) {
  try {
    fThread = std::thread([this] {
      Body();
      // Wakes the main thread's wait at once.
      MainThreadQueue::Queue([] {});
    });
  } catch (const std::system_error&) {
    // No thread to be had: the login runs here and now, before the engine's set-up.
    Body();
  }
}

void TLoginBesideEngine::Body() noexcept {
  try {
    fLoggedIn = fLogin();
  } catch (...) {
    fLoginFailure = std::current_exception();
  }
  if (fLoggedIn && fThen) {
    try {
      fThen();
    } catch (...) {
      fThenFailure = std::current_exception();
    }
  }
  fDone.store(true);
}

TLoginBesideEngine::~TLoginBesideEngine() { Join(); }

void TLoginBesideEngine::Join() noexcept {
  if (!fThread.joinable()) return;
  // Only the main thread has a queue to serve.
  while (MainThreadQueue::IsMainThread() && !fDone.load()) {
    // Queued work that fails is not the login's: it is logged, and the queue goes on at the
    // next pass.
    try {
      MainThreadQueue::CheckSynchronize(kWaitStepMs);
    } catch (const std::exception& e) {
      Log().LogError("Work handed to the main thread failed during the login.", e.what());
    } catch (...) {
      Log().LogError("Work handed to the main thread failed during the login.", "");
    }
  }
  fThread.join();
}

bool TLoginBesideEngine::Wait() {
  Join();
  if (fLoginFailure) std::rethrow_exception(std::exchange(fLoginFailure, nullptr));
  return fLoggedIn;
}

}  // namespace velmoran
