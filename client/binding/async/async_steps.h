// The two common shapes of an asynchronous member's steps (TAsyncSteps).
//
// PoolSteps: the blocking part is fn, run on a pool thread on what it captured (data the call
// owns: never a script object, never the engine); fn's result is the call's, handed over on
// the main thread.
// ScriptThreadSteps: the work touches objects of the script thread (document files, records
// of a list) and is done at once on that thread; the promise settles with its result later.
//
// Threads: both are made on the script thread; see above for where fn runs.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "client/binding/templates/member_handlers.h"

namespace velmoran {

template <class R, class F>
TAsyncSteps<R> PoolSteps(F fn) {
  TAsyncSteps<R> steps;
  if constexpr (std::is_void_v<R>) {
    steps.Work = std::move(fn);
  } else {
    auto result = std::make_shared<R>();
    steps.Work = [result, fn = std::move(fn)]() mutable { *result = fn(); };
    steps.Apply = [result] { return std::move(*result); };
  }
  return steps;
}

template <class R, class F>
TAsyncSteps<R> ScriptThreadSteps(F&& fn) {
  TAsyncSteps<R> steps;
  if constexpr (std::is_void_v<R>) {
    fn();
  } else {
    auto result = std::make_shared<R>(fn());
    steps.Apply = [result] { return std::move(*result); };
  }
  return steps;
}

}  // namespace velmoran
