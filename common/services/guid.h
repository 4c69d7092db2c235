// New identifiers and the increment of an identifier. Identifiers are GUIDs written as 32
// upper-case hexadecimal digits without braces or dashes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velmoran {

// A GUID in its classic layout: one 32-bit part, two 16-bit parts, eight bytes.
struct TGuid {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  std::array<uint8_t, 8> D4{};
};

// A new random GUID (version 4) from the system's cryptographic random source.
TGuid CreateGuid();
// The 32-digit form: D1 as 8 digits, D2 and D3 as 4 each, the bytes of D4 as 2 each.
std::string GuidToHex(const TGuid& guid);

// A new random identifier as 32 upper-case hexadecimal digits. Both give the same form.
std::string NewGuid();
std::string NewUnicodeGuid();

// The 32-digit hexadecimal text read as a 128-bit big-endian number plus 1, written as 32
// upper-case digits; the carry past the first byte is dropped. Another length raises
// Exception "Input must be a 32-character hexadecimal string."; a pair that is not
// hexadecimal raises EConvertError.
std::string IncrementHex(const std::string& text);

}  // namespace velmoran
