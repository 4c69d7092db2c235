/*
 * Converts between UTF-8 text and the little-endian UTF-16 fields of the shared block.
 * WriteChannelText copies what ChannelTextBytes builds, so the same bytes can also be had without
 * a block in memory.
 */
#include "common/services/command_channel.h"

#include <cstring>

#include "platform/utf_codec.h"

namespace velmoran {

std::string ReadChannelText(const uint8_t* block, TChannelField field) {
  std::u16string text;
  const uint8_t* at = block + field.offset;
  for (size_t i = 0; i < field.units; ++i, at += 2) {
    // Built from single bytes, so neither the alignment of the block nor the machine's byte order
    // matters.
    const char16_t unit = static_cast<char16_t>(at[0] | (at[1] << 8));
    if (unit == 0) break;
    text += unit;
  }
  return Utf16ToUtf8(text);
}

std::string ChannelTextBytes(TChannelField field, std::string_view text, bool& fits) {
  std::u16string units = Utf8ToUtf16(text);
  // Strictly less, to leave room for the zero unit: a field of 4 units holds 3. A longer text is
  // cut to 3, or to 2 when the third would be the first half of a surrogate pair.
  fits = units.size() < field.units;
  if (!fits) {
    units.resize(field.units - 1);
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
  }
  std::string bytes;
  bytes.reserve(2 * units.size() + 2);
  for (const char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  bytes.append(2, '\0');
  return bytes;
}

bool WriteChannelText(uint8_t* block, TChannelField field, std::string_view text) {
  bool fits = false;
  const std::string bytes = ChannelTextBytes(field, text, fits);
  std::memcpy(block + field.offset, bytes.data(), bytes.size());
  return fits;
}

}  // namespace velmoran
