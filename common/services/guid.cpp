/*
 * Makes random 128-bit identifiers, writes them as 32 hexadecimal digits and counts such texts up
 * by one. CreateGuid feeds GuidToHex, while IncrementHex works straight on the text; both build
 * their output with AppendHex.
 */
#include "common/services/guid.h"

#include <openssl/rand.h>

#include "platform/exception.h"

namespace velmoran {

namespace {

const char kDigits[] = "0123456789ABCDEF";

// Writes the highest nibble first and drops bits above 4 * digits; leading zeros stay, so 0x2F
// with 4 digits gives "002F".
void AppendHex(std::string& out, uint64_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) out += kDigits[(value >> (4 * i)) & 15];
}

int HexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

TGuid CreateGuid() {
  uint8_t b[16];
  if (RAND_bytes(b, sizeof b) != 1) throw EInOutError("The random source failed to create a GUID");
  // Byte 6 lands in the upper half of D3, so the 13th digit is 4: 0xAB becomes 0x4B.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  TGuid g;
  g.D1 = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  g.D2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  g.D3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
  for (int i = 0; i < 8; ++i) g.D4[static_cast<size_t>(i)] = b[8 + i];
  return g;
}

std::string GuidToHex(const TGuid& g) {
  std::string s;
  s.reserve(32);
  AppendHex(s, g.D1, 8);
  AppendHex(s, g.D2, 4);
  AppendHex(s, g.D3, 4);
  for (uint8_t b : g.D4) AppendHex(s, b, 2);
  return s;
}

std::string NewGuid() { return GuidToHex(CreateGuid()); }
std::string NewUnicodeGuid() { return GuidToHex(CreateGuid()); }

std::string IncrementHex(const std::string& text) {
  if (text.size() != 32) throw Exception("Input must be a 32-character hexadecimal string.");
  uint8_t bytes[16];
  for (size_t i = 0; i < 16; ++i) {
    int hi = HexNibble(text[2 * i]), lo = HexNibble(text[2 * i + 1]);
    if (hi < 0 || lo < 0)
      throw EConvertError("'" + text.substr(2 * i, 2) + "' is not a valid hexadecimal value");
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  // A byte that wraps to 0 passes the carry to its left: an ending of 00FF becomes 0100, and 32 F
  // digits become 32 zeros.
  for (int i = 15; i >= 0; --i)
    if (++bytes[i] != 0) break;
  std::string out;
  out.reserve(32);
  for (uint8_t b : bytes) AppendHex(out, b, 2);
  return out;
}

}  // namespace velmoran
