// Throwing script errors from the library: v8_throw_exception's error kinds, and the noexcept
// boundary around host callbacks that turns a C++ exception into a script Error.
#pragma once

#include <v8.h>

#include <exception>
#include <string>

#include "engine_bridge/heap_text.h"

namespace velmoran::v8bridge {

enum ScriptErrorKind : int32_t {
  kScriptRangeError = 1,
  kScriptReferenceError = 2,
  kScriptSyntaxError = 3,
  kScriptTypeError = 4,
  // any other value: Error
};

// Throws a new error of the kind with the text as its message in the isolate's current
// context. Does nothing (and returns false) when no context is current.
bool ThrowScriptError(v8::Isolate* isolate, int32_t kind, const std::u16string& text) noexcept;

// Runs a call into the host. A C++ exception escaping it becomes a script Error carrying only
// its message; nothing unwinds through engine frames, which are not built to be unwound (the
// process would end). Returns false when the host raised.
template <class Fn>
bool RunHost(v8::Isolate* isolate, Fn&& fn) noexcept {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    std::u16string text;
    try {
      text = Utf8ToUtf16(e.what());
    } catch (...) {
    }
    ThrowScriptError(isolate, 0, text);
  } catch (...) {
    ThrowScriptError(isolate, 0, u"A native callback raised an exception");
  }
  return false;
}

}  // namespace velmoran::v8bridge
