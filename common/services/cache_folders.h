// The deletion walks of the cache folders and of the background cleaner.
//
// Every walk works on open folder handles: a folder is entered only through
// openat(O_NOFOLLOW | O_DIRECTORY), so a symbolic link met anywhere (also one that
// replaces a folder while the walk runs) is never followed; a link is deleted like a file
// where a file would be. A folder is given owner write and search permission before its
// entries go (the counterpart of clearing a read-only attribute: Linux needs it on the
// folder, not on the file, to delete an entry). Times are UTC date-times.
//
// "Read-only" is a regular file without owner write permission: the record code stores
// its local copies that way, and only those go without force.
#pragma once

#include <functional>
#include <string>

#include "common/base/date_time.h"

namespace velmoran {

// True for a folder (normalised path, without final "/") that must never be cleared.
using TExcludedFolder = std::function<bool(const std::string& folder)>;
// Asked before each entry of a content walk: true ends the walk.
using TStopRequested = std::function<bool()>;

// The absolute, normalised form of a folder path without a final "/" ("/" stays "/").
std::string NormalFolderPath(const std::string& folder);

// Clears the folder recursively; the result says whether the folder is gone. An excluded
// folder (at any level) is left alone and makes the result false. A file goes when `force`
// is set or it is read-only; a writable file without force stays and keeps its folders.
// Once the result is false no further subfolder is entered and no further file deleted.
bool ClearFolderTree(const std::string& folder, bool force, const TExcludedFolder& excluded);

// Deletes every file of the folder tree whose last write is not later than `threshold`
// (any file when `checkTime` is false; failures are ignored) and then the folder, unless
// a newer file stays somewhere below it (the result is then false).
bool ForceRemContentDirectories(const std::string& folder, bool checkTime, TDateTime threshold);

// The content walk of a watched folder: every entry whose last write is not later than
// `threshold` (every entry when `allDue`) goes: a file is deleted (failures ignored), a
// subfolder handed to the tree form of ForceRemContentDirectories with `checkTime`.
// Returns false when `stop` ended the walk early.
bool AgeOutFolderContent(const std::string& folder, bool allDue, bool checkTime, TDateTime threshold,
                         const TStopRequested& stop);

// Whether the path names a folder itself (a link to one does not count).
bool IsFolderNoFollow(const std::string& path);

// The last write time of the path itself (a link is not followed); false when it cannot
// be read.
bool LastWriteTimeUTC(const std::string& path, TDateTime& result);
// Sets the last write time of the path itself (a link is not followed) to the UTC time,
// to the millisecond; the access time stays. A time outside the range that files keep
// becomes the nearer end of it, and a missing date leaves the time as it is (FileTimeOf,
// common/services/file_times.h). Raises EInOutError "Cannot set the time of "<path>":
// <reason>", also for a missing date when nothing is at the path.
void SetLastWriteTimeUTC(const std::string& path, TDateTime utc);

}  // namespace velmoran
