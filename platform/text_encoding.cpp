#include "platform/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/exception.h"

namespace velmoran {

namespace {

class TIconv {
public:
  TIconv(const std::string& to, const std::string& from) : fHandle(iconv_open(to.c_str(), from.c_str())) {}
  ~TIconv() {
    if (Valid()) iconv_close(fHandle);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Valid() const noexcept { return fHandle != reinterpret_cast<iconv_t>(-1); }

  // Converts the input; at a sequence it cannot take, skips `skip(input)` bytes and appends
  // `replacement`.
  std::string Convert(std::string_view input, std::string_view replacement, size_t (*skip)(std::string_view)) {
    std::string out;
    char buffer[4096];
    char* in = const_cast<char*>(input.data());
    size_t left = input.size();
    while (left > 0) {
      char* to = buffer;
      size_t room = sizeof buffer;
      const size_t result = iconv(fHandle, &in, &left, &to, &room);
      out.append(buffer, static_cast<size_t>(to - buffer));
      if (result != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ, or EINVAL for a sequence cut off at the end.
      const size_t n = std::min(left, skip(std::string_view(in, left)));
      in += n;
      left -= n;
      out += replacement;
      iconv(fHandle, nullptr, nullptr, nullptr, nullptr);
    }
    char* to = buffer;
    size_t room = sizeof buffer;
    iconv(fHandle, nullptr, nullptr, &to, &room);
    out.append(buffer, static_cast<size_t>(to - buffer));
    return out;
  }

private:
  iconv_t fHandle;
};

// The length of the UTF-8 sequence at the start (1 for a byte that starts none).
size_t Utf8SequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  for (size_t i = 1; i < n; ++i)
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return i;
  return n;
}

size_t OneByte(std::string_view) { return 1; }

}  // namespace

bool TextEncodingKnown(const std::string& encoding) {
  if (encoding.empty()) return false;
  return TIconv(encoding, "UTF-8").Valid();
}

std::string EncodeText(std::string_view utf8, const std::string& encoding) {
  TIconv converter(encoding, "UTF-8");
  if (!converter.Valid()) throw EArgumentException("Unknown text encoding \"" + encoding + "\"");
  // A valid UTF-8 character the encoding has not is skipped whole and stands as "?"; an
  // invalid sequence is the same to iconv and becomes "?" as well.
  return converter.Convert(utf8, "?", Utf8SequenceLength);
}

std::string DecodeText(std::string_view bytes, const std::string& encoding) {
  TIconv converter("UTF-8", encoding);
  if (!converter.Valid()) throw EArgumentException("Unknown text encoding \"" + encoding + "\"");
  return converter.Convert(bytes, "\xEF\xBF\xBD", OneByte);
}

}  // namespace velmoran
