#include "common/services/command_channel.h"

#include "platform/utf_codec.h"

namespace velmoran {

std::string ReadChannelText(const uint8_t* block, TChannelField field) {
  std::u16string text;
  const uint8_t* at = block + field.offset;
  for (size_t i = 0; i < field.units; ++i, at += 2) {
    const char16_t unit = static_cast<char16_t>(at[0] | (at[1] << 8));
    if (unit == 0) break;
    text += unit;
  }
  return Utf16ToUtf8(text);
}

bool WriteChannelText(uint8_t* block, TChannelField field, std::string_view text) {
  std::u16string units = Utf8ToUtf16(text);
  const bool fits = units.size() < field.units;
  if (!fits) {
    units.resize(field.units - 1);
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
  }
  uint8_t* at = block + field.offset;
  for (const char16_t unit : units) {
    *at++ = static_cast<uint8_t>(unit & 0xFF);
    *at++ = static_cast<uint8_t>(unit >> 8);
  }
  at[0] = 0;
  at[1] = 0;
  return fits;
}

}  // namespace velmoran
