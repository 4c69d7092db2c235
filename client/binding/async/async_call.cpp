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
  TTaskPool::Run([alive, work = std::move(work), resolve = std::move(resolve), reject = std::move(reject)]() {
    std::exception_ptr failure;
    // Every exception rejects, whatever its class: one that left the work would be dropped by
    // the pool's thread and the promise never settled, its script waiting for ever.
    try {
      if (work) work();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      MainThreadQueue::Queue([alive, resolve] {
        if (alive.lock() && resolve) resolve();
      });
      return;
    }
    std::string message = ExceptionText(failure, "Unknown exception");
    MainThreadQueue::Queue([alive, reject, message] {
      std::shared_ptr<Tv8Context*> live = alive.lock();
      if (!live) return;
      if (reject) reject(message);
      (*live)->Error(v8etError, message);
    });
  });
}

}  // namespace velmoran
