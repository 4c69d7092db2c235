// Script strings of the host's NUL-terminated texts. The engine ends the process when it is
// handed a NUL-terminated text longer than it can hold, so every text is measured first and
// one that is too long is refused.
#pragma once

#include <v8.h>

namespace velmoran::v8bridge {

// The report of a text that the engine cannot hold.
inline constexpr char16_t kTextTooLong[] = u"The text is longer than the engine's maximum string length";

// The string of a UTF-16 or UTF-8 text; the empty string for null, the empty handle for a text
// longer than the engine's maximum string length.
v8::MaybeLocal<v8::String> NewScriptString(v8::Isolate* isolate, const char16_t* text);
v8::MaybeLocal<v8::String> NewScriptString(v8::Isolate* isolate, const char* text);

// The same, with the empty string also for a text that is too long.
v8::Local<v8::String> ScriptString(v8::Isolate* isolate, const char16_t* text);

}  // namespace velmoran::v8bridge
