// Replacing a file so that readers see either the old or the new content, never a part:
// the content goes to a temporary file in the same folder ("<target>.tmp-" and six letters
// or digits, locked by its writer), is flushed to disk and renamed over the target, and
// the folder is flushed so that the rename lasts. A temporary file that a killed writer
// left behind is removed by the next write of the same target (also by one that finds the
// content current and writes nothing), or by RemoveStaleTemporaries.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

namespace velmoran {

// Writes `content` to `fileName` atomically with the given permission bits (before umask).
// Raises EInOutError naming the file and the system error when any step fails; the
// temporary file is then removed and the target keeps its old content.
void WriteFileAtomically(const std::string& fileName, const std::string& content, mode_t mode);

// Hands the temporary file's writer to `produce`, which writes the content in as many
// pieces as it likes; the file replaces the target only when `produce` returns. The
// temporary file exists before `produce` is called, so a folder that takes no file fails
// before any work is done. An exception of `produce` (or of a step) removes the temporary
// file, leaves the target as it was and propagates; a step's failure raises EInOutError.
using TAtomicFileWriter = std::function<void(const void* data, size_t size)>;
void WriteFileAtomically(const std::string& fileName, const std::function<void(const TAtomicFileWriter&)>& produce,
                         mode_t mode);

// A file that can be made again from its source (a cache of what the server holds): when
// the target holds `content` already it is left alone, file and time (the temporary files
// of killed writers are removed all the same), and the answer is false; otherwise it is replaced as above, but neither the file nor its folder is flushed
// to disk (a crash may leave the old content, or an empty file, which its reader must take
// for stale and make again). Readers still never see part of a write.
bool WriteRebuildableFile(const std::string& fileName, const std::string& content, mode_t mode);

// A file that holds a copy of what the server holds, which its reader takes as current by
// the file's time: replaced as above, the new content flushed to disk before the rename (so
// that no crash leaves an empty or partial file under the name), but the folder is not
// flushed: a crash may undo the rename, which leaves the old file with its old time for the
// reader to find stale. An empty content needs no flush.
void WriteCacheFileAtomically(const std::string& fileName, const std::string& content, mode_t mode);

// What a write that must land in a regular file replaces: a file that a user names (the
// program's result file) may be a link or something other than a file, and replacing it
// would replace the link, or a device or FIFO that others use, instead of writing a file.
// A link is followed, link by link, only while it belongs to this user or to the owner of
// the folder that holds it, as the kernel's protected-symlinks rule has it (a link planted
// in a shared folder by someone else must not redirect the write).
enum class TReplaceRefusal {
  rrNone,         // a regular file, or nothing yet: `path` may be replaced
  rrNotRegular,   // a folder, device, FIFO or socket (or links that lead in a loop)
  rrForeignLink,  // a link of another user in a folder that is not theirs
};
struct TReplaceTarget {
  std::string path;  // the name the write replaces: the name given, or where its links lead
  TReplaceRefusal refusal = TReplaceRefusal::rrNone;
};
// Looks at `fileName` (and its links) as it is now; a name that cannot be looked at (its
// folder is missing or closed) is answered as it is, for the write to fail on.
TReplaceTarget ResolveReplaceTarget(const std::string& fileName);

// Removes the temporary files that killed writers of `fileName` left beside it: those of
// this user, not links, whose lock can be taken (a writer at work holds its file's lock).
// For a file that is read as it is and not written again (the write itself removes them).
// Never raises.
void RemoveStaleTemporaries(const std::string& fileName);

// WriteFileAtomically into ResolveReplaceTarget's path, written in the folder of that path.
// A refused name raises EInOutError naming `fileName` and why; so does a name that no longer
// holds a regular file (or nothing) right before the rename.
void WriteRegularFileAtomically(const std::string& fileName, const std::string& content, mode_t mode);

}  // namespace velmoran
