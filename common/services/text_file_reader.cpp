#include "common/services/text_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/stream.h"
#include "platform/utf_codec.h"

namespace velmoran {

namespace {

constexpr std::string_view kUtf32LEBom{"\xFF\xFE\x00\x00", 4};
constexpr std::string_view kUtf32BEBom{"\x00\x00\xFE\xFF", 4};
constexpr std::string_view kUtf16LEBom = "\xFF\xFE";
constexpr std::string_view kUtf16BEBom = "\xFE\xFF";

constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kEndProbe = 512;

// Windows-1252 from 80 to 9F; the rest of the code page is Latin-1. The undefined bytes keep
// their own value (C1 control characters).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

unsigned Byte(std::string_view bytes, size_t i) { return static_cast<unsigned char>(bytes[i]); }

std::string TextFromCp1252(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned b = Byte(bytes, i);
    AppendUtf8(text, b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : static_cast<char32_t>(b));
  }
  return text;
}

// The text with every malformed sequence replaced by U+FFFD.
std::string WellFormedUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) AppendUtf8(text, DecodeUtf8At(bytes, pos));
  return text;
}

bool HasByteOrderMark(std::string_view bytes) {
  return bytes.starts_with(kUtf8Bom) || bytes.starts_with(kUtf16LEBom) || bytes.starts_with(kUtf16BEBom) ||
         bytes.starts_with(kUtf32BEBom);  // the UTF-32 LE mark begins with the UTF-16 LE one
}

std::string TextFromUtf32Bytes(std::string_view bytes, bool bigEndian) {
  std::string text;
  text.reserve(bytes.size() / 4);
  size_t i = 0;
  for (; i + 3 < bytes.size(); i += 4) {
    const char32_t cp = bigEndian ? Byte(bytes, i) << 24 | Byte(bytes, i + 1) << 16 | Byte(bytes, i + 2) << 8 |
                                        Byte(bytes, i + 3)
                                  : Byte(bytes, i + 3) << 24 | Byte(bytes, i + 2) << 16 | Byte(bytes, i + 1) << 8 |
                                        Byte(bytes, i);
    AppendUtf8(text, cp);  // surrogates and values above U+10FFFF become U+FFFD
  }
  if (i < bytes.size()) AppendUtf8(text, ReplacementCharacter);  // a unit cut off by the end
  return text;
}

}  // namespace

std::string TextFromUtf16Bytes(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned first = Byte(bytes, i);
    const unsigned second = Byte(bytes, i + 1);
    units += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  std::string text = Utf16ToUtf8(units);
  if (bytes.size() % 2 != 0) AppendUtf8(text, ReplacementCharacter);  // a unit cut off by the end
  return text;
}

bool IsWellFormedUtf8(std::string_view bytes) noexcept {
  constexpr std::string_view kEncodedReplacement = "\xEF\xBF\xBD";
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  for (size_t pos = 0; pos < bytes.size();) {
    // ASCII, most of a JSON text, eight bytes at a time.
    uint64_t eight = 0;
    if (pos + 8 <= bytes.size() && (std::memcpy(&eight, bytes.data() + pos, 8), (eight & kHighBits) == 0)) {
      pos += 8;
      continue;
    }
    if (Byte(bytes, pos) < 0x80) {
      ++pos;
      continue;
    }
    const size_t start = pos;
    if (DecodeUtf8At(bytes, pos) == ReplacementCharacter && bytes.substr(start, pos - start) != kEncodedReplacement)
      return false;
  }
  return true;
}

std::string WellFormedUtf8Text(std::string text) {
  if (IsWellFormedUtf8(text)) return text;
  return Utf16ToUtf8(Utf8ToUtf16(text));
}

namespace {

// The text of the bytes read from a file: kept as they are when they are UTF-8 already.
std::string DecodedText(std::string bytes) {
  if (!HasByteOrderMark(bytes) && IsWellFormedUtf8(bytes)) return bytes;
  return TextFromEncodedBytes(bytes);
}

}  // namespace

std::string TextFromEncodedBytes(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) return WellFormedUtf8(bytes.substr(kUtf8Bom.size()));
  if (bytes.starts_with(kUtf32LEBom)) return TextFromUtf32Bytes(bytes.substr(kUtf32LEBom.size()), false);
  if (bytes.starts_with(kUtf32BEBom)) return TextFromUtf32Bytes(bytes.substr(kUtf32BEBom.size()), true);
  if (bytes.starts_with(kUtf16LEBom)) return TextFromUtf16Bytes(bytes.substr(kUtf16LEBom.size()), false);
  if (bytes.starts_with(kUtf16BEBom)) return TextFromUtf16Bytes(bytes.substr(kUtf16BEBom.size()), true);
  return IsWellFormedUtf8(bytes) ? std::string(bytes) : TextFromCp1252(bytes);
}

std::string ReadTextFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  std::string bytes;
  try {
    // Read to the end rather than to the size: files of special file systems report none,
    // and a file may grow while it is read. The size it reports is the first step, so that a
    // small file costs no large buffer; the end is found with a small read on the stack.
    int64_t reported = file.OpenedSize();  // the open looked at the file already
    if (reported < 0) {
      try {
        reported = file.Size();
      } catch (const EStreamError&) {
      }
    }
    size_t step = reported > 0 ? static_cast<size_t>(reported) : kReadChunk;
    for (;;) {
      const size_t had = bytes.size();
      bytes.resize(had + step);
      const int64_t got = file.Read(bytes.data() + had, static_cast<int64_t>(step));
      bytes.resize(had + static_cast<size_t>(got));
      if (got == 0) break;
      if (static_cast<size_t>(got) < step) continue;  // a short read: ask again
      std::array<char, kEndProbe> probe;
      const int64_t more = file.Read(probe.data(), static_cast<int64_t>(probe.size()));
      if (more == 0) break;
      bytes.append(probe.data(), static_cast<size_t>(more));
      step = kReadChunk;
    }
  } catch (const EReadError& e) {
    throw EReadError("Cannot read file \"" + fileName + "\". " + e.Message());
  }
  return DecodedText(std::move(bytes));
}

namespace {

[[noreturn]] void NotARegularFile(const std::string& fileName) {
  throw ENotARegularFile("The file \"" + fileName + "\" is not a regular file.");
}

[[noreturn]] void TooLarge(const std::string& fileName, int64_t maxBytes) {
  throw EFileTooLarge("The file \"" + fileName + "\" is larger than " + std::to_string(maxBytes) + " bytes.");
}

// Closes the handle when the read ends, however it ends.
struct TFileHandle {
  int fd;
  ~TFileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string ReadRegularTextFile(const std::string& fileName, int64_t maxBytes) {
  // Looked at before it is opened: opening a device can have effects of its own.
  struct stat st {};
  if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) NotARegularFile(fileName);
  TFileHandle file{::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  // What was opened is what counts (the name may have been replaced meanwhile).
  if (::fstat(file.fd, &st) != 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) NotARegularFile(fileName);
  if (st.st_size > maxBytes) TooLarge(fileName, maxBytes);
  std::string bytes;
  bytes.resize(static_cast<size_t>(st.st_size) + 1);  // one more byte shows a file that grew
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (static_cast<int64_t>(got) > maxBytes) TooLarge(fileName, maxBytes);
      bytes.resize(std::min<size_t>(bytes.size() + kReadChunk, static_cast<size_t>(maxBytes) + 1));
    }
    const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Cannot read file \"" + fileName + "\". " + std::strerror(errno));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (static_cast<int64_t>(got) > maxBytes) TooLarge(fileName, maxBytes);
  bytes.resize(got);
  return DecodedText(std::move(bytes));
}

}  // namespace velmoran
