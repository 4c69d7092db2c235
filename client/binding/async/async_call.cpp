#include "client/binding/async/async_call.h"

#include <exception>
#include <memory>

#include "client/binding/engine/script_error.h"
#include "client/binding/async/task_pool.h"
#include "client/binding/engine/v8_context.h"
#include "common/base/exception_text.h"
#include "platform/main_thread_queue.h"

namespace velmoran {

void TAsync::Run(Tv8Context* context, TAsyncWork work, TAsyncResolve resolve, TAsyncReject reject) {
  std::weak_ptr<Tv8Context*> alive = context->AliveToken();
  // The pool's task hands everything it holds on to the main thread (or drops it there): what
  // the steps hold is released on the main thread, never on the pool's.
  TTaskPool::Run([alive, work = std::move(work), resolve = std::move(resolve),
                  reject = std::move(reject)]() mutable {
    std::exception_ptr failure;
    // Every exception rejects, whatever its class: one that left the work would be dropped by
    // the pool's thread and the promise never settled, its script waiting for ever.
    try {
      if (work) work();
    } catch (...) {
      failure = std::current_exception();
    }
    const std::string message = failure ? ExceptionText(failure, "Unknown exception") : std::string();
    MainThreadQueue::Queue([alive, failure, message, work = std::move(work), resolve = std::move(resolve),
                            reject = std::move(reject)]() mutable {
      std::shared_ptr<Tv8Context*> live = alive.lock();
      TAsyncWork dropWork = std::move(work);
      TAsyncResolve dropResolve = std::move(resolve);
      TAsyncReject dropReject = std::move(reject);
      if (!live) return;
      if (!failure) {
        if (dropResolve) dropResolve();
        return;
      }
      if (dropReject) dropReject(message);
      (*live)->Error(v8etError, message);
    });
  });
}

}  // namespace velmoran
