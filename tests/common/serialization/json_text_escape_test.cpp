// JSON string escaping: the eight-byte scan must find every byte that needs escaping at
// whatever position it sits, and leave all other bytes as they are.
#include <gtest/gtest.h>

#include <string>

#include "common/serialization/json_text.h"

namespace velmoran {
namespace {

struct EscapeCase {
  const char* text;   // one character (one to four bytes)
  const char* ascii;  // written with asciiOnly
  const char* utf8;   // written without
};

const EscapeCase kCases[] = {
    {"\"", "\\\"", "\\\""},
    {"\\", "\\\\", "\\\\"},
    {"\n", "\\n", "\\n"},
    {"\t", "\\t", "\\t"},
    {"\x01", "\\u0001", "\\u0001"},
    {"\x1f", "\\u001F", "\\u001F"},
    {" ", " ", " "},
    {"!", "!", "!"},
    {"#", "#", "#"},
    {"[", "[", "["},
    {"]", "]", "]"},
    {"\x7f", "\x7f", "\x7f"},
    {"\xc3\xa9", "\\u00E9", "\xc3\xa9"},
    {"\xf0\x9f\x98\x80", "\\uD83D\\uDE00", "\xf0\x9f\x98\x80"},
    {"\xff", "\\uFFFD", "\xff"},
};

// The result includes the quotes around the string, so an empty text gives two quotes.
std::string Escaped(const std::string& text, bool asciiOnly) {
  std::string out;
  AppendJsonString(out, text, asciiOnly);
  return out;
}

TEST(JsonEscapeTest, EveryCharacterAtEveryPositionOfShortAndLongTexts) {
  for (const EscapeCase& c : kCases)
    for (size_t before = 0; before <= 17; ++before)
      for (size_t after = 0; after <= 9; ++after) {
        // The filler letters never need escaping, so the expected text is the filler around the
        // table's entry. Up to 17 letters in front move the character through every place of two
        // eight-byte words and into a third.
        const std::string a(before, 'a'), b(after, 'b');
        const std::string text = a + c.text + b;
        SCOPED_TRACE(::testing::Message() << "case " << (&c - kCases) << ", " << before << " before, " << after
                                          << " after");
        EXPECT_EQ(Escaped(text, true), "\"" + a + c.ascii + b + "\"");
        EXPECT_EQ(Escaped(text, false), "\"" + a + c.utf8 + b + "\"");
      }
}

TEST(JsonEscapeTest, RunsOfCharactersThatNeedEscaping) {
  for (size_t count = 0; count <= 20; ++count) {
    std::string text, quoted = "\"", ascii = "\"";
    for (size_t k = 0; k < count; ++k) {
      // Even places take é (two bytes) and odd ones a quote (one byte), so three characters make 5
      // bytes with no plain letter between them.
      text += k % 2 ? "\"" : "\xc3\xa9";
      quoted += k % 2 ? "\\\"" : "\xc3\xa9";
      ascii += k % 2 ? "\\\"" : "\\u00E9";
    }
    EXPECT_EQ(Escaped(text, false), quoted + "\"") << count;
    EXPECT_EQ(Escaped(text, true), ascii + "\"") << count;
  }
}

TEST(JsonEscapeTest, AppendsAfterExistingText) {
  std::string out = "[1,";
  AppendJsonString(out, "a long enough text \"quoted\" here", true);
  EXPECT_EQ(out, "[1,\"a long enough text \\\"quoted\\\" here\"");
}

}  // namespace
}  // namespace velmoran
