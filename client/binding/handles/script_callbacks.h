// The callbacks of asynchronous script operations: what receives a value, what is told of a
// success without one, and what sees a script error record. Apart from the engine's header,
// so that a declaration that takes them (a record's editor, a class's search mask) includes
// no more than these.
#pragma once

#include <functional>

namespace velmoran {

namespace v8bridge {
struct TErrorData;
}  // namespace v8bridge
using TErrorData = v8bridge::TErrorData;

// The error callback of a context: sees every script error record the library reports.
using TErrorCallback = std::function<void(TErrorData*)>;
// What receives the value of an asynchronous script operation, converted to T.
template <class T>
using TSuccessCallback = std::function<void(const T&)>;
// What is told that an asynchronous script operation without a value succeeded.
using TSuccessCallbackNoValue = std::function<void()>;

}  // namespace velmoran
