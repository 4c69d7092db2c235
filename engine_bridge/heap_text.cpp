#include "engine_bridge/heap_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine_bridge/v8_api.h"

namespace velmoran::v8bridge {

void* HeapAlloc(int32_t length) {
  return std::malloc(length > 0 ? static_cast<size_t>(length) : 1);
}

void HeapFree(void* ptr) {
  std::free(ptr);
}

char16_t* HeapText(std::u16string_view text) {
  auto* block = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  if (!text.empty()) std::memcpy(block, text.data(), text.size() * sizeof(char16_t));
  block[text.size()] = u'\0';
  return block;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < s.size()) {
      cp = static_cast<char32_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
      len = 2;
    } else if ((c >> 4) == 0xE && i + 2 < s.size()) {
      cp = static_cast<char32_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
      len = 3;
    } else if ((c >> 3) == 0x1E && i + 3 < s.size()) {
      cp = static_cast<char32_t>(((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                                  (s[i + 3] & 0x3F));
      len = 4;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::u16string TextOf(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}

void LogLine(const std::string& line) noexcept {
  std::fprintf(stderr, "v8: %s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT void v8_error_clear(char16_t* text) {
  HeapFree(text);
}
