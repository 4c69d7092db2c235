// Text in named encodings ("windows-1250", "ISO-8859-2", "UTF-16LE", ...), through glibc's
// iconv. Texts inside the program are UTF-8.
//
// Threads: any.
#pragma once

#include <string>
#include <string_view>

namespace velmoran {

// Whether iconv knows the encoding (case ignored).
bool TextEncodingKnown(const std::string& encoding);
// The UTF-8 text in the encoding; a character the encoding has not becomes "?", an invalid
// UTF-8 sequence becomes "?" as well. Raises EArgumentException for an unknown encoding.
std::string EncodeText(std::string_view utf8, const std::string& encoding);
// The bytes of the encoding as UTF-8; an invalid sequence becomes U+FFFD. Raises
// EArgumentException for an unknown encoding.
std::string DecodeText(std::string_view bytes, const std::string& encoding);

}  // namespace velmoran
