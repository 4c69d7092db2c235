/*
 * Checks the conversions between UTF-8 and UTF-16, the decoder that takes one character at a time,
 * and the function that appends one character. The malformed inputs for the whole-text conversions
 * come from shared tables that pair each text with its expected result. Ill-formed input never
 * raises but turns into U+FFFD, and the tests pin how many replacements come out.
 */
#include "platform/utf_codec.h"
#include "support/malformed_text_cases.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmoran;
using velmoran::test::kMalformedUtf16;
using velmoran::test::kMalformedUtf8;

TEST(UtfCodecTest, EachMaximalIllFormedSubpartOfUtf8BecomesOneReplacement) {
  for (const auto& c : kMalformedUtf8) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  }
}

TEST(UtfCodecTest, LoneSurrogatesOfUtf16BecomeReplacements) {
  for (const auto& c : kMalformedUtf16) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(UtfCodecTest, DecodedTextEncodesBackToWellFormedUtf8) {
  for (const auto& c : kMalformedUtf8) {
    SCOPED_TRACE(c.name);
    // The result may differ from the input, as ill-formed bytes have become U+FFFD by now. It must
    // decode to the same UTF-16 and survive another round trip unchanged.
    const std::string back = Utf16ToUtf8(Utf8ToUtf16(c.utf8));
    EXPECT_EQ(Utf8ToUtf16(back), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(back)), back);
  }
}

TEST(UtfCodecTest, DecodeStepsOverWholeCharactersAndWholeIllFormedSubparts) {
  struct Case {
    std::string_view text;
    std::vector<char32_t> chars;
    std::vector<size_t> ends;  // pos after each step
  };
  // The bytes E2 82 start a three-byte character that breaks off, so they give one U+FFFD ending
  // at 2. After F4 only 80 to 8F may follow, so F4 90 gives two, ending at 1 and 2.
  const Case cases[] = {
      {"a\xC3\xA9", {U'a', 0xE9}, {1, 3}},
      {"\xE2\x82" "A", {0xFFFD, U'A'}, {2, 3}},
      {"\xF0\x9F\x98\x80", {0x1F600}, {4}},
      {"\xF4\x8F\xBF\xBF", {0x10FFFF}, {4}},
      {"\xF4\x90", {0xFFFD, 0xFFFD}, {1, 2}},
      {"\xED\x9F\xBF\xED\xA0", {0xD7FF, 0xFFFD, 0xFFFD}, {3, 4, 5}},
      {"\xEF\xBF\xBD", {0xFFFD}, {3}},  // the replacement character itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    std::vector<char32_t> chars;
    std::vector<size_t> ends;
    // The loop has no step of its own. DecodeUtf8At moves pos, and has to do so even on ill-formed
    // bytes, or the loop would not end.
    for (size_t pos = 0; pos < c.text.size();) {
      chars.push_back(DecodeUtf8At(c.text, pos));
      ends.push_back(pos);
    }
    EXPECT_EQ(chars, c.chars);
    EXPECT_EQ(ends, c.ends);
  }
}

TEST(UtfCodecTest, AppendUtf8WritesReplacementForWhatIsNoCharacter) {
  // 0xFFFF is a valid code point and is written as it is. The surrogate 0xD800 and 0x110000, one
  // past the last code point, are replaced.
  const std::pair<char32_t, std::string_view> cases[] = {
      {U'A', "A"},
      {0x7FF, "\xDF\xBF"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& [cp, utf8] : cases) {
    std::string out;
    AppendUtf8(out, cp);
    EXPECT_EQ(out, utf8) << static_cast<uint32_t>(cp);
  }
}
