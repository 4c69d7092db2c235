// Calling a script function synchronously so that its own result is seen: a promise that it
// returns is answered as it is, neither awaited nor settled, and no message of the context
// is pumped meanwhile. Callers that must refuse a promise (getters, menu handlers) use it.
//
// Threads: the thread of the function's script context.
#pragma once

#include <vector>

#include "client/binding/handles/script_handles.h"
#include "common/base/variant.h"

namespace velmoran {

// function.call(self, ...args): the function runs with self as `this` (nil: undefined).
// A script exception raises.
Variant CallUnawaited(Tv8Callable* function, Tv8Object* self, const std::vector<Variant>& args);
// The same with any value as `this`, as it is (a number stays a number for a strict function).
Variant CallUnawaited(Tv8Callable* function, const Variant& self, const std::vector<Variant>& args);

}  // namespace velmoran
