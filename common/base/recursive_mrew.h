// TRecursiveLightweightMREW: a multi-reader, single-writer lock whose writer may re-enter
// the write lock and may read without taking the read lock.
//
// fRWLock is a plain, non-recursive shared mutex. The re-entrance rests on one test:
// whether fWriteThread equals the calling thread's identifier. Only the writer stores its
// own identifier there, and it clears it before leaving the exclusive mode, so a thread
// that finds another value there is never the writer.
//
// Limits the caller respects (not checked): a thread that holds only the shared mode does
// not call BeginWrite (it would wait for itself); read sections begun while writing end
// before the writer's last EndWrite; a thread that is not the writer does not nest reads.
//
// Threads: any thread: this is itself a lock. It carries no capability for the compiler's
// thread-safety analysis (platform/thread_annotations.h), which has no re-entrant one.
#pragma once

#include <atomic>
#include <cstdint>
#include <shared_mutex>

namespace velmoran {

class TRecursiveLightweightMREW {
public:
  TRecursiveLightweightMREW() = default;
  TRecursiveLightweightMREW(const TRecursiveLightweightMREW&) = delete;
  TRecursiveLightweightMREW& operator=(const TRecursiveLightweightMREW&) = delete;

  void BeginRead();
  void EndRead();
  void BeginWrite();
  // Raises Exception "Cannot call LightweightMREWEx.EndWrite() before BeginWrite()" on a
  // thread that does not hold the write lock; the lock is then left unchanged.
  void EndWrite();

  // The operating-system identifier of the calling thread (never 0).
  static int32_t CurrentThreadId() noexcept;

private:
  bool IsWriter() const noexcept { return fWriteThread.load() == CurrentThreadId(); }

  // Plain std::shared_mutex: it is taken only when the caller is not already the writer (a
  // test of the thread, not of a scope), which the thread-safety analysis cannot follow.
  std::shared_mutex fRWLock;
  std::atomic<int32_t> fWriteThread{0};  // the writer's thread, 0 when none
  std::atomic<int32_t> fWriteCount{0};   // depth of the writer's nested write sections
};

}  // namespace velmoran
