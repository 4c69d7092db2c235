// The library's heap (V8Alloc/V8Free handed to the host) and the UTF-16 texts made on it.
// Texts are converted between UTF-8 and UTF-16 by the program's one codec
// (platform/utf_codec.h, compiled into this library).
//
// Threads: any thread; the host's log callback is read and changed under a lock of its own,
// so that a line never meets half a change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/utf_codec.h"

namespace velmoran::v8bridge {

void* HeapAlloc(int32_t length);
void HeapFree(void* ptr);

// A NUL-terminated copy of the text on the library's heap (free with HeapFree).
char16_t* HeapText(std::u16string_view text);

// The codec's conversions, also for the exported functions outside this namespace.
using velmoran::Utf16ToUtf8;
using velmoran::Utf8ToUtf16;

std::u16string TextOf(const char16_t* text);  // empty for null

// Hands one line to the host's log (v8_set_log), or without one writes it to standard
// error, prefixed with the library's name. kind: 0 information, 2 error.
constexpr int32_t kLogInformation = 0;
constexpr int32_t kLogError = 2;
void LogLine(const std::string& line, int32_t kind = kLogError) noexcept;

}  // namespace velmoran::v8bridge
