// Calls into the host and out of the library's exports without letting a C++ exception
// cross the C interface or unwind through engine frames.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "engine_bridge/heap_text.h"

namespace velmoran::v8bridge {

// Calls a host callback; null callbacks are skipped. An exception from the host is logged
// and dropped. Returns the callback's result, or the fallback.
template <class R, class Fn, class... Args>
R CallHostOr(R fallback, Fn fn, Args... args) noexcept {
  if (!fn) return fallback;
  try {
    return fn(args...);
  } catch (...) {
    LogLine("a host callback raised an exception; it was dropped");
  }
  return fallback;
}

template <class Fn, class... Args>
void CallHost(Fn fn, Args... args) noexcept {
  if (!fn) return;
  try {
    fn(args...);
  } catch (...) {
    LogLine("a host callback raised an exception; it was dropped");
  }
}

// Runs the body of an export; an escaping exception is logged and the fallback returned.
template <class R, class Body>
R Guarded(const char* name, R fallback, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    LogLine(std::string(name) + " failed: " + e.what());
  } catch (...) {
    LogLine(std::string(name) + " failed");
  }
  return fallback;
}

template <class Body>
void GuardedVoid(const char* name, Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    LogLine(std::string(name) + " failed: " + e.what());
  } catch (...) {
    LogLine(std::string(name) + " failed");
  }
}

}  // namespace velmoran::v8bridge
