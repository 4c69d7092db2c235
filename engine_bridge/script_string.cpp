#include "engine_bridge/script_string.h"

#include <cstring>

namespace velmoran::v8bridge {

namespace {

// Counts only up to one past the limit: a longer text is refused without reading the rest of it.
template <class Char>
bool Measure(const Char* text, int& length) {
  constexpr size_t kLimit = static_cast<size_t>(v8::String::kMaxLength);
  size_t n = 0;
  if constexpr (sizeof(Char) == 1) {
    n = strnlen(text, kLimit + 1);
  } else {
    while (n <= kLimit && text[n] != 0) ++n;
  }
  if (n > kLimit) return false;
  length = static_cast<int>(n);
  return true;
}

}  // namespace

v8::MaybeLocal<v8::String> NewScriptString(v8::Isolate* isolate, const char16_t* text) {
  int length = 0;
  if (!text) return v8::String::Empty(isolate);
  if (!Measure(text, length)) return {};
  return v8::String::NewFromTwoByte(isolate, reinterpret_cast<const uint16_t*>(text), v8::NewStringType::kNormal,
                                    length);
}

v8::MaybeLocal<v8::String> NewScriptString(v8::Isolate* isolate, const char* text) {
  // A UTF-8 text never has more UTF-16 units than bytes, so a byte count within the limit fits.
  int length = 0;
  if (!text) return v8::String::Empty(isolate);
  if (!Measure(text, length)) return {};
  return v8::String::NewFromUtf8(isolate, text, v8::NewStringType::kNormal, length);
}

v8::Local<v8::String> ScriptString(v8::Isolate* isolate, const char16_t* text) {
  v8::Local<v8::String> s;
  if (!NewScriptString(isolate, text).ToLocal(&s)) return v8::String::Empty(isolate);
  return s;
}

}  // namespace velmoran::v8bridge
