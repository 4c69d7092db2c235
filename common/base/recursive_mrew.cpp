/*
 * Adds writer re-entrance to a shared mutex by comparing the stored writer with the calling
 * thread; nested writes only move a counter.
 */
#include "common/base/recursive_mrew.h"

#include <unistd.h>

#include "platform/exception.h"

namespace velmoran {

int32_t TRecursiveLightweightMREW::CurrentThreadId() noexcept {
  thread_local const int32_t id = static_cast<int32_t>(gettid());
  return id;
}

void TRecursiveLightweightMREW::BeginRead() {
  if (IsWriter()) return;
  fRWLock.lock_shared();
}

void TRecursiveLightweightMREW::EndRead() {
  if (IsWriter()) return;
  fRWLock.unlock_shared();
}

void TRecursiveLightweightMREW::BeginWrite() {
  if (IsWriter()) {
    fWriteCount.fetch_add(1);
    return;
  }
  fRWLock.lock();
  fWriteThread.store(CurrentThreadId());
  fWriteCount.store(1);
}

void TRecursiveLightweightMREW::EndWrite() {
  if (!IsWriter()) throw Exception("Cannot call LightweightMREWEx.EndWrite() before BeginWrite()");
  if (fWriteCount.fetch_sub(1) - 1 == 0) {
    // Cleared while the mutex is still held: after the unlock, this 0 could overwrite the next
    // writer's identifier, and that writer would then block on itself when re-entering.
    fWriteThread.store(0);
    fRWLock.unlock();
  }
}

}  // namespace velmoran
