// The cached texts of a data class on disk: its definition ("class.xml"), layout code
// ("layout.js") and script ("script.js"), in a folder of its own below the classes folder
// of the cache root.
//
//   - The class folder is named after the class's label like every record cache folder
//     (client/records/core/record_cache_path.h): "/" and "\" nest, empty, "." and ".."
//     components become "_", and the result never leaves the classes folder. Folders are
//     created with mode 0700.
//   - A file holds UTF-8 text without byte-order mark. Outside developer mode a non-empty
//     text is stored enciphered: the marker "#encrypted.vel.moran.class#" followed at once
//     by the Base64 text of its AES-256-CBC encipherment under the file key and the
//     password IV (settings "FileKey" and "PasswordIV"); an empty text is an empty file.
//   - A file is written through a temporary name and renamed over the old one, left
//     read-only (mode 0400), and its last-write time is set to the class's modification
//     time MDAT, to the millisecond: the freshness mark of the cache.
//   - Reading accepts what was written in either mode: a text that begins with the marker
//     is deciphered, any other is taken as plain text.
#pragma once

#include <string>
#include <string_view>

#include "common/base/date_time.h"

namespace velmoran {

inline constexpr std::string_view kEncryptedClassTextMarker = "#encrypted.vel.moran.class#";

inline constexpr const char* kClassDefinitionFileName = "class.xml";
inline constexpr const char* kClassLayoutFileName = "layout.js";
inline constexpr const char* kClassScriptFileName = "script.js";

// The classes folder of a cache root ("<root>/Classes/").
std::string ClassesFolder(const std::string& cacheRoot);

// The folder of the class with that label, ending with "/". Raises EPathConfinement when a
// link below the classes folder would lead out of it.
std::string ClassFolder(const std::string& cacheRoot, const std::string& label);

// Creates the folder and its missing parents with mode 0700; raises EInOutError when that
// fails.
void ForceClassFolder(const std::string& folder);

// Whether the path names a regular file (a link is not followed).
bool ClassFileExists(const std::string& fileName);

// How a cached file's last-write time stands to the class's modification time, compared
// to the millisecond. Anything but a regular file (nothing, a folder, a link) is missing.
enum class TClassFileAge { Missing, Older, Same, Newer };
TClassFileAge ClassFileAge(const std::string& fileName, TDateTime modified);

// The text of a file's bytes as UTF-8: a byte-order mark decides the encoding (UTF-8,
// UTF-16 LE or BE) and is dropped; without one the bytes are UTF-8. Malformed sequences
// become U+FFFD as everywhere in the program.
std::string TextFromFileBytes(std::string_view bytes);

// The text as it is stored: plain in developer mode and when empty, else the marker and
// the enciphered text.
std::string EncodeClassText(const std::string& text, bool developerMode);
// The text of stored content (already decoded to UTF-8): deciphered when it begins with
// the marker, as it is otherwise. Content that does not decipher raises EClientError
// naming `source` (the file it came from).
std::string DecodeClassText(const std::string& content, const std::string& source);

// The text of a cached file; empty when there is none (nothing, a folder, a link) or the
// file is empty, which one look at the path tells. Otherwise as ReadClassFile.
std::string ReadClassFileIfAny(const std::string& fileName);

// Reads a cached file: TextFromFileBytes, then DecodeClassText. A link is not followed.
// Raises EInOutError when the file cannot be read.
std::string ReadClassFile(const std::string& fileName);

// Stores the text (EncodeClassText) in the file through a temporary name, then sets its
// last-write time to `modified` and leaves it read-only. The folder must exist. Raises
// EInOutError when a step fails (the old file then stays as it was, unless only the time
// could not be set).
void WriteClassFile(const std::string& fileName, const std::string& text, TDateTime modified, bool developerMode);

}  // namespace velmoran
