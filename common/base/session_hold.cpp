#include "common/base/session_hold.h"

#include <utility>

#include "common/base/v8_object.h"
#include "platform/exception.h"
#include "platform/main_thread_queue.h"

namespace velmoran {

void SessionClosedError() { throw Exception(kSessionClosedText); }

void TSessionKeeper::Attach(TSessionBase* session) noexcept { session->fSessionKeeper = this; }

void TSessionKeeper::AddOpen() noexcept {
  fAll.fetch_add(1);
  fOpen.fetch_add(1);
}

void TSessionKeeper::DropOpen() noexcept {
  if (fOpen.fetch_sub(1) == 1) Close();
  DropObject();
}

void TSessionKeeper::AddObject() noexcept { fAll.fetch_add(1); }

void TSessionKeeper::DropObject() noexcept {
  if (fAll.fetch_sub(1) != 1) return;
  // Every hold went: the keeper closed the session when its last open hold went (a close
  // handed to the main thread holds the memory until it has run). Objects made and let go
  // while the session is freed count from 0 again: they free nothing.
  if (fFreeing.exchange(true)) return;
  if (!fClosed.exchange(true)) CloseSession();
  FreeSession();
}

void TSessionKeeper::Close() noexcept {
  if (fClosed.exchange(true)) return;
  if (!MainThreadQueue::HasMainThread() || MainThreadQueue::IsMainThread()) {
    CloseSession();
    return;
  }
  // The memory stays until the queued close has run.
  AddObject();
  try {
    MainThreadQueue::Queue([this] {
      CloseSession();
      DropObject();
    });
  } catch (...) {
    // Without the queue the close runs here: late is better than never.
    CloseSession();
    DropObject();
  }
}

TSessionHold::TSessionHold(TSessionBase* session) noexcept : fSession(session) {
  if (fSession && fSession->SessionKeeper()) fSession->SessionKeeper()->AddOpen();
}

TSessionHold::TSessionHold(const TSessionHold& other) noexcept : TSessionHold(other.fSession) {}

TSessionHold::TSessionHold(TSessionHold&& other) noexcept : fSession(std::exchange(other.fSession, nullptr)) {}

TSessionHold& TSessionHold::operator=(TSessionHold other) noexcept {
  std::swap(fSession, other.fSession);
  return *this;
}

bool TSessionHold::IsClosed() const noexcept { return IsSessionClosed(fSession); }

void TSessionHold::reset() noexcept {
  TSessionBase* session = std::exchange(fSession, nullptr);
  if (session && session->SessionKeeper()) session->SessionKeeper()->DropOpen();
}

TSessionObjectHold::TSessionObjectHold(const TSessionBase* session) noexcept
    : fKeeper(session ? session->SessionKeeper() : nullptr) {
  if (fKeeper) fKeeper->AddObject();
}

TSessionObjectHold::TSessionObjectHold(const TSessionObjectHold& other) noexcept : fKeeper(other.fKeeper) {
  if (fKeeper) fKeeper->AddObject();
}

TSessionObjectHold& TSessionObjectHold::operator=(const TSessionObjectHold& other) noexcept {
  if (other.fKeeper) other.fKeeper->AddObject();
  reset();
  fKeeper = other.fKeeper;
  return *this;
}

bool TSessionObjectHold::IsClosed() const noexcept { return fKeeper && fKeeper->IsClosed(); }

void TSessionObjectHold::CheckOpen() const {
  if (IsClosed()) SessionClosedError();
}

void TSessionObjectHold::reset() noexcept {
  if (TSessionKeeper* keeper = std::exchange(fKeeper, nullptr)) keeper->DropObject();
}

bool IsSessionClosed(const TSessionBase* session) noexcept {
  return session && session->SessionKeeper() && session->SessionKeeper()->IsClosed();
}

}  // namespace velmoran
