// An asynchronous script call tells its error callback of a failure and, when the failure
// happens while the call starts (a synchronous throw), raises it as well. Callers whose
// error callback is the one report of a failure run the call through CallReportingOnce.
//
// Threads: the thread of the script context.
#pragma once

#include <functional>

#include "client/binding/engine/v8_engine.h"

namespace velmoran {

// Runs the call, handing it the error callback to pass on. A failure that onError was told
// of is not raised again; without onError the call gets none and raises as it does.
void CallReportingOnce(const std::function<void(TErrorCallback)>& call, TErrorCallback onError);

}  // namespace velmoran
