/*
 * Turns an error kind and a text into a pending V8 exception. The export enters the isolate inside
 * a guarded call and passes the text on; the noexcept function builds the message, picks the
 * constructor and throws. A failure there ends as false, so no C++ exception leaves it.
 */
#include "engine_bridge/script_error.h"

#include "engine_bridge/entry_frame.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

bool ThrowScriptError(v8::Isolate* isolate, int32_t kind, const std::u16string& text) noexcept {
  try {
    if (!isolate || !isolate->InContext()) {
      LogLine("a script error was not thrown: no script context is current");
      return false;
    }
    v8::HandleScope scope(isolate);
    v8::Local<v8::String> message;
    // The explicit length keeps NUL units inside the text. If the engine cannot make the string,
    // the error is still thrown, with an empty message.
    if (!v8::String::NewFromTwoByte(isolate, reinterpret_cast<const uint16_t*>(text.data()),
                                    v8::NewStringType::kNormal, static_cast<int>(text.size()))
             .ToLocal(&message))
      message = v8::String::Empty(isolate);
    v8::Local<v8::Value> error;
    switch (kind) {
      case kScriptRangeError: error = v8::Exception::RangeError(message); break;
      case kScriptReferenceError: error = v8::Exception::ReferenceError(message); break;
      case kScriptSyntaxError: error = v8::Exception::SyntaxError(message); break;
      case kScriptTypeError: error = v8::Exception::TypeError(message); break;
      // Kind 0, which RunHost passes, lands here, as does anything outside 1 to 4.
      default: error = v8::Exception::Error(message); break;
    }
    // This only schedules the exception; script sees it once the native code returns to the
    // engine.
    isolate->ThrowException(error);
    return true;
  } catch (...) {
    LogLine("a script error could not be thrown");
    return false;
  }
}

}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT void v8_throw_exception(V8Isolate isolate, int32_t type, const char16_t* text) {
  GuardedVoid("v8_throw_exception", [&] {
    // The lock is recursive: a native callback already holds it.
    EntryFrame frame(isolate);
    if (frame) ThrowScriptError(frame.isolate(), type, TextOf(text));
  });
}
