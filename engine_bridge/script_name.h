// The fixed-size buffers in which the host receives the name of the running script.
#pragma once

#include <v8.h>

namespace velmoran::v8bridge {

constexpr int kScriptNameBufferLength = 260;  // UTF-16 units, terminator included

// Zeroes the buffer and copies the string form of the name into it, cut so that the buffer
// always ends with a terminator.
void CopyScriptName(v8::Isolate* isolate, v8::Local<v8::Value> name, char16_t* buffer);

}  // namespace velmoran::v8bridge
