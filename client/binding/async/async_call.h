// TAsync: runs the native work of an asynchronous script member on the task pool and hands
// its outcome back to the main thread. Work that returns queues resolve; work that throws
// (any exception) queues reject with the message and a kind-2 report through the context's
// error callback. Resolve and reject always run on the main thread, after Run returned, when
// the main loop drains its queue; when the context is gone by then, the outcome is dropped.
// The three functions (and what they hold) are released on the main thread, also work's.
//
// Threads: Run is called on the context's (main) thread; work runs on a pool thread.
#pragma once

#include <functional>
#include <string>

namespace velmoran {

class Tv8Context;

using TAsyncWork = std::function<void()>;
using TAsyncResolve = std::function<void()>;
using TAsyncReject = std::function<void(const std::string& message)>;

struct TAsync {
  static void Run(Tv8Context* context, TAsyncWork work, TAsyncResolve resolve, TAsyncReject reject);
};

}  // namespace velmoran
