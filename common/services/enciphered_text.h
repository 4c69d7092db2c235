// Enciphered texts: the form in which script files of applications and the cached texts of
// data classes are kept on disk outside developer mode.
//
// A text is stored as a marker ("#encrypted.vel.moran.module#" for script modules, the
// class files have their own) followed at once by the Base64 text (lines of 76 characters
// separated by CR LF) of the AES-256-CBC encipherment of the text's UTF-8 bytes under the
// settings "FileKey" and "PasswordIV". The key ships with every program, so this only keeps
// the texts from being read or edited casually: it is obfuscation, not secrecy.
#pragma once

#include <string>
#include <string_view>

namespace velmoran {

inline constexpr std::string_view kEncipheredModuleMarker = "#encrypted.vel.moran.module#";

// The marker followed by the Base64 cipher text of the text.
std::string EncipherText(const std::string& text, std::string_view marker);

// The text of stored content: a content that begins with the marker is deciphered (line
// breaks in the Base64 text are accepted; malformed UTF-8 becomes U+FFFD), any other is
// returned unchanged. Content behind the marker that does not decipher raises EClientError
// naming `source` (where the content came from); `what` names the kind of content in that
// message ("The <what> \"<source>\" cannot be deciphered: ...").
std::string DecipherText(const std::string& content, std::string_view marker, const std::string& source,
                         const std::string& what = "script file");

}  // namespace velmoran
