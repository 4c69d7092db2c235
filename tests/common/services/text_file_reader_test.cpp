#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/services/text_file_reader.h"
#include "platform/stream.h"
#include "platform/utf_codec.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

namespace {

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string s;
  for (unsigned v : values) s += static_cast<char>(v);
  return s;
}

// The message of the error that reading the file raises, prefixed by the error's class.
std::string ReadError(const std::string& fileName) {
  try {
    ReadTextFile(fileName);
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "no error";
}

}  // namespace

TEST(TextFileReader, DecodesByMarkOrContent) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"empty", "", ""},
      {"ASCII", "{\"a\":1}", "{\"a\":1}"},
      {"UTF-8 without mark", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"UTF-8 holding U+FFFD itself", "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b"},
      {"UTF-8 mark dropped", "\xEF\xBB\xBF" "x\xC3\xA9", "x\xC3\xA9"},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", ""},
      // Under a UTF-8 mark a bad byte is malformed UTF-8, not Windows-1252.
      {"UTF-8 mark with a bad byte", "\xEF\xBB\xBF" "caf\xE9", "caf\xEF\xBF\xBD"},
      {"UTF-16 LE", Bytes({0xFF, 0xFE, 'A', 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}), "A\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"UTF-16 BE", Bytes({0xFE, 0xFF, 0, 'A', 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}), "A\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"UTF-16 LE cut in a unit", Bytes({0xFF, 0xFE, 'A', 0, 'B'}), "A\xEF\xBF\xBD"},
      {"UTF-16 LE lone surrogate", Bytes({0xFF, 0xFE, 0x3D, 0xD8, 'z', 0}), "\xEF\xBF\xBDz"},
      {"UTF-16 LE mark alone", Bytes({0xFF, 0xFE}), ""},
      {"UTF-32 LE", Bytes({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0, 0x00, 0xF6, 0x01, 0x00}), "A\xF0\x9F\x98\x80"},
      {"UTF-32 BE", Bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 'A', 0x00, 0x01, 0xF6, 0x00}), "A\xF0\x9F\x98\x80"},
      {"UTF-32 BE beyond U+10FFFF", Bytes({0, 0, 0xFE, 0xFF, 0, 0x11, 0, 0, 0, 0, 0, 'b'}), "\xEF\xBF\xBD" "b"},
      {"UTF-32 LE surrogate", Bytes({0xFF, 0xFE, 0, 0, 0x00, 0xD8, 0, 0}), "\xEF\xBF\xBD"},
      {"UTF-32 LE cut in a unit", Bytes({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0, 'B', 0}), "A\xEF\xBF\xBD"},
      {"Windows-1252 letters", "caf\xE9 \x80 \xFF", "caf\xC3\xA9 \xE2\x82\xAC \xC3\xBF"},
      {"Windows-1252 quotes and dashes", "\x93q\x94 \x96 \x85", "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6"},
      {"Windows-1252 undefined bytes", "\x81\x8D\x8F\x90\x9D",
       "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      // One bad sequence anywhere makes the whole text Windows-1252.
      {"valid UTF-8 before a bad byte", "\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
      {"UTF-8 cut off by the end", "ab\xE2\x82", "ab\xC3\xA2\xE2\x80\x9A"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextFromEncodedBytes(c.bytes), c.text) << c.name;
}

TEST(TextFileReader, EveryWindows1252ByteIsOneCharacter) {
  // 80..9F as the code page has them (its five holes keep their value), the rest as Latin-1.
  const char32_t high[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                             0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                             0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                             0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
  for (unsigned b = 0; b < 256; ++b) {
    // A leading 0x80 (a lone continuation byte) keeps the text from being UTF-8 or starting
    // with a mark.
    const std::string text = TextFromEncodedBytes(Bytes({0x80, b}));
    size_t pos = 0;
    ASSERT_EQ(DecodeUtf8At(text, pos), char32_t{0x20AC}) << b;
    const char32_t expected = b >= 0x80 && b <= 0x9F ? high[b - 0x80] : static_cast<char32_t>(b);
    EXPECT_EQ(DecodeUtf8At(text, pos), expected) << b;
    EXPECT_EQ(pos, text.size()) << b;
  }
}

TEST(TextFileReader, WellFormedUtf8) {
  EXPECT_TRUE(IsWellFormedUtf8(""));
  EXPECT_TRUE(IsWellFormedUtf8("h\xC3\xA9llo \xF0\x9F\x98\x80 \xEF\xBF\xBD"));
  for (const char* bad : {"\xC3", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xFF"})
    EXPECT_FALSE(IsWellFormedUtf8(bad)) << bad;
}

// Long ASCII runs are stepped over in blocks: a character or a fault at any place around a
// block's border is still seen.
TEST(TextFileReader, WellFormedUtf8AroundAsciiRuns) {
  for (size_t before = 0; before <= 17; ++before) {
    for (size_t after : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}}) {
      const std::string ascii(before, 'a'), tail(after, 'z');
      EXPECT_TRUE(IsWellFormedUtf8(ascii + "\xC3\xA9" + tail)) << before << " " << after;
      EXPECT_TRUE(IsWellFormedUtf8(ascii + "\xF0\x9F\x98\x80" + tail)) << before << " " << after;
      EXPECT_FALSE(IsWellFormedUtf8(ascii + "\xFF" + tail)) << before << " " << after;
      EXPECT_FALSE(IsWellFormedUtf8(ascii + "\xE2\x82" + tail)) << before << " " << after;
    }
  }
}

// A well-formed text comes back as it is; any other the way UTF-16 gives it back.
TEST(TextFileReader, WellFormedUtf8TextIsTheWayThroughUtf16) {
  for (const std::string& text :
       {std::string(), std::string("plain ASCII"), std::string("h\xC3\xA9llo \xF0\x9F\x98\x80 \xEF\xBF\xBD"),
        std::string("nul\0inside", 11), std::string("\xC3"), std::string("a\x80" "b"), std::string("\xC0\xAF"),
        std::string("\xED\xA0\x80"), std::string("\xF4\x90\x80\x80"), std::string(20, 'a') + "\xE2\x82",
        std::string("\xFF\xFE")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(WellFormedUtf8Text(text), Utf16ToUtf8(Utf8ToUtf16(text)));
    if (IsWellFormedUtf8(text)) EXPECT_EQ(WellFormedUtf8Text(text), text);
  }
}

TEST(TextFileReader, ReadsWholeFiles) {
  TempDir dir;
  WriteFileText(dir / "latin.json", "{\"n\":\"M\xFCller\"}");
  EXPECT_EQ(ReadTextFile(dir / "latin.json"), "{\"n\":\"M\xC3\xBCller\"}");
  WriteFileText(dir / "empty.txt", "");
  EXPECT_EQ(ReadTextFile(dir / "empty.txt"), "");
  // Longer than one read step, with a character across the step's border.
  std::string big(64 * 1024 - 1, 'x');
  big += "\xC3\xA9";
  big += std::string(70000, 'y');
  WriteFileText(dir / "big.txt", big);
  EXPECT_EQ(ReadTextFile(dir / "big.txt"), big);
  // Sizes around the steps the reader takes.
  for (size_t size : {size_t{1}, size_t{511}, size_t{512}, size_t{513}, size_t{64 * 1024}, size_t{64 * 1024 + 1},
                      size_t{200000}}) {
    std::string text(size, 'x');
    for (size_t i = 0; i < size; i += 97) text[i] = static_cast<char>('a' + i % 26);
    WriteFileText(dir / "sized.txt", text);
    EXPECT_EQ(ReadTextFile(dir / "sized.txt"), text) << size;
  }
  // A file that reports no size is read to its end.
  const std::string status = ReadTextFile("/proc/self/status");
  EXPECT_NE(status.find("Name:"), std::string::npos);
  EXPECT_NE(status.find("VmSize"), std::string::npos);
}

TEST(TextFileReader, ErrorsNameTheFile) {
  TempDir dir;
  const std::string missing = dir / "missing.json";
  EXPECT_EQ(ReadError(missing), "EFOpenError: Cannot open file \"" + missing + "\". No such file or directory");
  EXPECT_EQ(ReadError(dir.path()), "EFOpenError: Cannot open file \"" + dir.path() + "\". Is a directory");
  if (geteuid() != 0) {  // root reads anything
    const std::string closed = dir / "closed.json";
    WriteFileText(closed, "{}");
    chmod(closed.c_str(), 0);
    EXPECT_EQ(ReadError(closed), "EFOpenError: Cannot open file \"" + closed + "\". Permission denied");
  }
  // Opens, but address 0 of the process is never mapped.
  EXPECT_EQ(ReadError("/proc/self/mem"),
            "EReadError: Cannot read file \"/proc/self/mem\". Stream read error: Input/output error");
  EXPECT_THROW(ReadTextFile(missing), EInOutError);
}

// Only a regular file within the limit is read; anything else is refused before a byte is
// read, so neither a FIFO without a writer nor an endless device keeps the reader.
TEST(TextFileReader, RegularFilesWithinTheLimitOnly) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  WriteFileText(dir / "ten.json", "\xEF\xBB\xBF[1,2,3,4]");  // 3 + 9 bytes
  WriteFileText(dir / "thirteen.json", "[1,2,3,4,5,6]");
  ASSERT_EQ(symlink((dir / "ten.json").c_str(), (dir / "link.json").c_str()), 0);
  struct Case {
    std::string path;
    std::string result;  // the text, or the error's class and message
  } cases[] = {
      {dir / "ten.json", "[1,2,3,4]"},
      {dir / "link.json", "[1,2,3,4]"},
      {dir / "thirteen.json", "EFileTooLarge: The file \"" + (dir / "thirteen.json") + "\" is larger than 12 bytes."},
      {fifo, "ENotARegularFile: The file \"" + fifo + "\" is not a regular file."},
      {"/dev/zero", "ENotARegularFile: The file \"/dev/zero\" is not a regular file."},
      {"/dev/null", "ENotARegularFile: The file \"/dev/null\" is not a regular file."},
      {dir.path(), "ENotARegularFile: The file \"" + dir.path() + "\" is not a regular file."},
      {dir / "missing.json",
       "EFOpenError: Cannot open file \"" + (dir / "missing.json") + "\". No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string result;
    try {
      result = ReadRegularTextFile(c.path, 12);
    } catch (const Exception& e) {
      result = std::string(e.ClassName()) + ": " + e.Message();
    }
    EXPECT_EQ(result, c.result) << c.path;
  }
  EXPECT_THROW(ReadRegularTextFile(fifo, 12), EFOpenError);  // both refusals are open and read errors
  EXPECT_THROW(ReadRegularTextFile(dir / "thirteen.json", 10), EReadError);
  // A file of special file systems reports no size; it is read to its end all the same.
  EXPECT_NE(ReadRegularTextFile("/proc/self/status", 1 << 20).find("Name:"), std::string::npos);
}
