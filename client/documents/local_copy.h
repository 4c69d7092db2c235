// The local copies of document files on disk: what is at a path, its last-write time, the
// read-only state, removal, and the steps that turn fetched bytes into the local copy
// (deciphering, the encoded form) through work files beside the copy (fetch_work.h).
//
// Nothing here follows a symbolic link at the path itself: a link is examined, timed and
// removed as a link. "Read-only" is a file without the owner's write permission; making one
// read-only takes every write permission away.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/base/date_time.h"

namespace velmoran {

// Whether anything (file, folder, link) is at the path.
bool LocalCopyExists(const std::string& path);
// The last-write time of what is at the path in milliseconds since 1970-01-01 UTC; false
// when nothing is there.
bool LocalCopyTime(const std::string& path, int64_t& milliseconds);
// Whether a date-time is later than a time taken by LocalCopyTime, to the millisecond, taken
// as the file time that SetLastWriteTimeUTC (common/services/cache_folders.h) stamps: a date
// outside the range that files keep counts as the nearer end of it, and a missing date is
// later than nothing.
bool IsLaterThan(TDateTime utc, int64_t milliseconds);
bool IsLocalCopyReadOnly(const std::string& path);
// Takes the write permission away or gives the owner's back; nothing for anything but a
// regular file. Raises EInOutError.
void SetLocalCopyReadOnly(const std::string& path, bool readOnly);
// Removes what is at the path (a folder with its contents, never following links); nothing
// when nothing is there. Raises EInOutError when something stays.
void DeleteLocalCopy(const std::string& path);
// Creates the folder and its missing parents; raises EInOutError.
void ForceLocalFolder(const std::string& path);
// Moves the work file to the path (replacing a file there); raises EInOutError.
void MoveIntoPlace(const std::string& workFile, const std::string& path);
// The SHA-256 digest of the file's bytes as 64 upper-case hexadecimal digits ("" for an
// empty file); raises the file error.
std::string LocalFileHash(const std::string& path);
// Writes the decipherment of the source (the AES-256-CBC cipher of stored document files)
// to the new file target; raises EClientError for content that does not decipher.
void DecipherFile(const std::string& source, const std::string& target);
// Writes the encoded form of the source to the new file target: a UTF-8 byte-order mark,
// the header and the enciphered text of the source's text (common/services/enciphered_text.h).
void EncodeFile(const std::string& source, const std::string& target, std::string_view header);

}  // namespace velmoran
