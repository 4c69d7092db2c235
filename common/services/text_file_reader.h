// Reading a whole text file as UTF-8, whatever encoding it was saved in.
//
// A byte-order mark decides the encoding and is dropped: UTF-8 (EF BB BF), UTF-32 LE
// (FF FE 00 00), UTF-32 BE (00 00 FE FF), UTF-16 LE (FF FE) and UTF-16 BE (FE FF); the
// UTF-32 marks are tested first, since the UTF-16 LE mark begins the UTF-32 LE one. Without a
// mark the bytes are taken as UTF-8 when they are well-formed UTF-8, otherwise as
// Windows-1252 (every byte maps to a character; the five bytes that code page leaves
// undefined, 81 8D 8F 90 9D, become the C1 control characters of the same value). Malformed
// sequences under a mark become U+FFFD as everywhere in the program; so does a code unit cut
// off by the end of the file.
//
// Threads: no shared state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/stream.h"

namespace velmoran {

// A path that names something other than a regular file (a folder, a FIFO, a device).
VELMORAN_EXCEPTION_CLASS(ENotARegularFile, EFOpenError);
// A file larger than the reader's limit.
VELMORAN_EXCEPTION_CLASS(EFileTooLarge, EReadError);

// The whole file as UTF-8 text. Raises EFOpenError "Cannot open file "<name>". <reason>"
// when the file cannot be opened (missing, a folder, no permission) and EReadError
// "Cannot read file "<name>". <reason>" when reading fails.
std::string ReadTextFile(const std::string& fileName);

// The same for a file that must be a regular file (links followed) of at most `maxBytes`
// bytes. Anything else is refused before a byte is read: the file is looked at first and
// opened without waiting (a FIFO without a writer never blocks), so a device, a FIFO or a
// folder raises ENotARegularFile "The file "<name>" is not a regular file." and a file
// above the limit, also one that grows while it is read, EFileTooLarge "The file "<name>"
// is larger than <maxBytes> bytes.". Missing files and read errors raise as ReadTextFile.
std::string ReadRegularTextFile(const std::string& fileName, int64_t maxBytes);

// The text of a file's bytes as UTF-8, by the rules above.
std::string TextFromEncodedBytes(std::string_view bytes);

// UTF-16 code units given as bytes (two per unit, in the given order) as UTF-8.
std::string TextFromUtf16Bytes(std::string_view bytes, bool bigEndian);

// Whether the bytes are well-formed UTF-8.
bool IsWellFormedUtf8(std::string_view bytes) noexcept;

// The text with every malformed UTF-8 sequence replaced by U+FFFD, as the way through
// UTF-16 (Utf16ToUtf8(Utf8ToUtf16(text))) gives it; a well-formed text comes back as it is,
// without that way.
std::string WellFormedUtf8Text(std::string text);

}  // namespace velmoran
