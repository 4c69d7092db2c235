// Malformed UTF-8 and UTF-16 texts with what every boundary of the program makes of them:
// each maximal ill-formed subpart becomes one U+FFFD and the valid characters after it
// are kept. Shared by the tests of the codec, of Variant and of the v8 library.
#pragma once

#include <string_view>

namespace velmoran::test {

struct MalformedUtf8Case {
  const char* name;
  std::string_view utf8;
  std::u16string_view utf16;  // the decoded text
};

inline constexpr MalformedUtf8Case kMalformedUtf8[] = {
    {"missing continuation byte", "\xC3" "A", u"\uFFFD" "A"},
    {"two-byte form cut off by the end", "A\xC3", u"A\uFFFD"},
    {"three-byte form cut off by the end", "\xE2\x82", u"\uFFFD"},
    {"three-byte form cut off by a letter", "\xE2\x82" "A", u"\uFFFD" "A"},
    {"four-byte form cut off by a letter", "\xF0\x9F\x98" "x", u"\uFFFD" "x"},
    {"lone continuation byte", "a\x80" "b", u"a\uFFFD" "b"},
    {"byte that starts nothing", "\xFF" "z", u"\uFFFD" "z"},
    {"overlong two-byte slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"overlong three-byte slash", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"overlong four-byte slash", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"encoded lone surrogate", "\xED\xA0\x80" "!", u"\uFFFD\uFFFD\uFFFD!"},
    {"code point above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"lead byte beyond F4", "\xF5\x80", u"\uFFFD\uFFFD"},
    {"valid characters around a bad byte", "\xC3\xA9\xC3\xF0\x9F\x98\x80", u"\u00E9\uFFFD\U0001F600"},
    {"valid text stays as it is", "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80", u"h\u00E9llo \u20AC \U0001F600"},
};

struct MalformedUtf16Case {
  const char* name;
  std::u16string_view utf16;
  std::string_view utf8;  // the encoded text
};

inline constexpr MalformedUtf16Case kMalformedUtf16[] = {
    {"lone high surrogate at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
    {"lone high surrogate before a letter", u"\xD83D" "b", "\xEF\xBF\xBD" "b"},
    {"lone low surrogate", u"\xDE00" "c", "\xEF\xBF\xBD" "c"},
    {"pair in the wrong order", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"pair kept", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
};

}  // namespace velmoran::test
