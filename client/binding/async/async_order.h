// TAsyncOrder: the asynchronous calls on one object, one after another. A call enters with
// its object (the key) and the function that begins it; the first call on a key begins at
// once, a later one waits, without blocking anything, until every call on that key before it
// has left, and then begins from the main thread's queue. A call leaves once it has settled
// (after its apply step), or when it is dropped unsettled. A waiting call holds its object,
// so a key's address is never another object's while calls on it are under way.
//
// Why not a lock: the pool's work may wait for the main thread, which would then wait for
// the pool.
//
// Threads: Enter is called on the main thread, Leave on any thread; the begin functions run on
// the main thread. One mutex guards the table; no function runs while it is held.
#pragma once

#include <cstddef>
#include <functional>

namespace velmoran {

struct TAsyncOrder {
  using TBegin = std::function<void()>;

  // A nil key: nothing to order, begin runs at once.
  static void Enter(const void* key, TBegin begin);
  // The call under way on key is over; the next one waiting is queued to the main thread.
  static void Leave(const void* key);
  // Calls under way or waiting on key (tests and diagnostics).
  static size_t Pending(const void* key);
};

}  // namespace velmoran
