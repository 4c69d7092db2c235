// The library's heap (V8Alloc/V8Free handed to the host) and the UTF-16 texts made on it,
// plus the UTF-8/UTF-16 conversions used at the boundary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmoran::v8bridge {

void* HeapAlloc(int32_t length);
void HeapFree(void* ptr);

// A NUL-terminated copy of the text on the library's heap (free with HeapFree).
char16_t* HeapText(std::u16string_view text);

std::u16string Utf8ToUtf16(std::string_view text);
std::u16string TextOf(const char16_t* text);  // empty for null

// Writes one line to standard error, prefixed with the library's name.
void LogLine(const std::string& line) noexcept;

}  // namespace velmoran::v8bridge
