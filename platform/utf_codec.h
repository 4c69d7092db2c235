// The one UTF-8 <-> UTF-16 codec of the program and of the v8 library (which compiles
// this unit into itself, so it includes nothing else of the project).
//
// Malformed input is treated the same way everywhere: in UTF-8, each maximal ill-formed
// subpart (the longest start of a well-formed sequence that cannot be completed, or a
// single byte that starts none) becomes one U+FFFD and decoding goes on with the byte after
// it, so the valid characters that follow are kept. Overlong forms, encoded surrogates,
// values above U+10FFFF and a sequence cut off by the end of the text are ill-formed. In
// UTF-16, a surrogate without its partner becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmoran {

inline constexpr char32_t ReplacementCharacter = 0xFFFD;
// The byte order mark of UTF-8 text.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Decodes the character at pos and moves pos past it (past the maximal ill-formed subpart,
// which decodes as U+FFFD). pos must lie before the end of the text.
char32_t DecodeUtf8At(std::string_view text, size_t& pos) noexcept;

// Appends the UTF-8 form of a code point; surrogates and values above U+10FFFF append
// U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace velmoran
