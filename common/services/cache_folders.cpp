/*
 * Deletes folder content by three walks: one clears a tree until it meets something that must
 * stay, one removes files by age together with the emptied folders, and one ages out the entries
 * of a folder but keeps the folder itself. Each opens a folder, lists it whole and deletes entries
 * relative to the open handle, which also serves as the parent when it descends. The other
 * functions normalise paths and read or set write times.
 */
#include "common/services/cache_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/services/file_helper.h"
#include "common/services/file_times.h"
#include "common/services/path_helper.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// The status is a snapshot taken while listing. The walks decide by it, so a write that comes
// after the listing does not change whether an entry is due.
struct TEntry {
  std::string Name;
  struct stat Stat {};
};

// Counts in days: the seconds since 1970 are divided by the length of a day and shifted by
// UnixDateDelta, so 43200 seconds give UnixDateDelta + 0.5.
TDateTime ModifiedUTC(const struct stat& st) {
  const double seconds = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
  return UnixDateDelta + seconds / static_cast<double>(SecsPerDay);
}

bool IsFolder(const TEntry& e) { return S_ISDIR(e.Stat.st_mode); }
// A symbolic link, socket or pipe is not a regular file, so it does not pass here; without force
// it stays and keeps its folder.
bool IsReadOnlyFile(const TEntry& e) { return S_ISREG(e.Stat.st_mode) && !(e.Stat.st_mode & S_IWUSR); }

// The open folder's entries but "." and "..", each with its own (not followed) status.
// Read completely before any is deleted, so deleting does not disturb the listing.
std::vector<TEntry> ReadEntries(int fd) {
  std::vector<TEntry> entries;
  // fdopendir takes over the descriptor and closedir closes it. Listing through a duplicate leaves
  // the caller's fd open for fstatat and for the deletions that follow.
  const int listFd = dup(fd);
  if (listFd < 0) return entries;
  DIR* d = fdopendir(listFd);
  if (!d) {
    close(listFd);
    return entries;
  }
  while (dirent* e = readdir(d)) {
    TEntry entry{e->d_name};
    if (entry.Name == "." || entry.Name == "..") continue;
    if (fstatat(fd, entry.Name.c_str(), &entry.Stat, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    entries.push_back(std::move(entry));
  }
  closedir(d);
  return entries;
}

// Opens the folder `name` inside `parentFd` (AT_FDCWD for a whole path) without following
// a link, and makes it writable so its entries can go; -1 when the open fails.
int OpenFolder(int parentFd, const std::string& name) {
  const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) MakeFolderWritable(fd);
  return fd;
}

bool ClearFolderAt(int parentFd, const std::string& name, const std::string& path, bool force,
                   const TExcludedFolder& excluded) {
  // Asked before opening, because OpenFolder already changes the folder's permissions.
  if (excluded && excluded(path)) return false;
  const int fd = OpenFolder(parentFd, name);
  if (fd < 0) return false;
  bool result = true;
  for (const TEntry& e : ReadEntries(fd)) {
    if (IsFolder(e)) {
      // The result doubles as the stop flag. Without force, if a writable file is listed before a
      // read-only one, the read-only one stays too; listed the other way round, it is already
      // gone. The order is that of readdir.
      if (result) result = ClearFolderAt(fd, e.Name, path + "/" + e.Name, force, excluded);
    } else if (force || IsReadOnlyFile(e)) {
      if (result) result = unlinkat(fd, e.Name.c_str(), 0) == 0;
    } else {
      result = false;
    }
  }
  close(fd);
  // AT_REMOVEDIR refuses a folder that is not empty, so an entry added after the listing survives
  // and makes the result false.
  return result && unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
}

bool ForceRemContentAt(int parentFd, const std::string& name, bool checkTime, TDateTime threshold) {
  const int fd = OpenFolder(parentFd, name);
  if (fd < 0) return false;
  bool result = true;
  for (const TEntry& e : ReadEntries(fd)) {
    if (IsFolder(e)) {
      if (result) result = ForceRemContentAt(fd, e.Name, checkTime, threshold);
    } else if (!checkTime || ModifiedUTC(e.Stat) <= threshold) {
      unlinkat(fd, e.Name.c_str(), 0);
    } else {
      result = false;
    }
  }
  close(fd);
  // True means that no newer file was met, not that the folder is gone: when a file could not be
  // deleted, this removal fails as well and the answer is still true.
  if (result) unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
  return result;
}

}  // namespace

std::string NormalFolderPath(const std::string& folder) {
  // Every final "/" has to go, because lstat and O_NOFOLLOW look through a link written as
  // "link/". The size test in the loop keeps "/" from becoming empty.
  std::string path = TPathHelper::ToLongPath(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool ClearFolderTree(const std::string& folder, bool force, const TExcludedFolder& excluded) {
  const std::string path = NormalFolderPath(folder);
  return ClearFolderAt(AT_FDCWD, path, path, force, excluded);
}

bool ForceRemContentDirectories(const std::string& folder, bool checkTime, TDateTime threshold) {
  return ForceRemContentAt(AT_FDCWD, NormalFolderPath(folder), checkTime, threshold);
}

bool AgeOutFolderContent(const std::string& folder, bool allDue, bool checkTime, TDateTime threshold,
                         const TStopRequested& stop) {
  const int fd = OpenFolder(AT_FDCWD, NormalFolderPath(folder));
  // A folder that cannot be opened counts as finished; false is kept for a walk ended by the stop
  // request.
  if (fd < 0) return true;
  bool finished = true;
  for (const TEntry& e : ReadEntries(fd)) {
    if (stop && stop()) {
      finished = false;
      break;
    }
    // A subfolder is judged by its own write time, which moves when entries directly inside it are
    // added or removed, not when a file in it is rewritten. With checkTime its files are therefore
    // tested again one by one.
    if (!allDue && ModifiedUTC(e.Stat) > threshold) continue;
    if (IsFolder(e))
      ForceRemContentAt(fd, e.Name, checkTime, threshold);
    else
      unlinkat(fd, e.Name.c_str(), 0);
  }
  close(fd);
  return finished;
}

bool IsFolderNoFollow(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool LastWriteTimeUTC(const std::string& path, TDateTime& result) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  result = ModifiedUTC(st);
  return true;
}

void SetLastWriteTimeUTC(const std::string& path, TDateTime utc) {
  int64_t ms = 0;
  if (!FileTimeOf(utc, ms)) {
    // No date: the path keeps its time, but it must be there.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
      throw EInOutError("Cannot set the time of \"" + path + "\": " + std::strerror(errno));
    return;
  }
  const int64_t seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);  // rounded down, also before 1970
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  // The nanoseconds must lie between 0 and 999999999, which the rounding down ensures. For ms =
  // -1500, seconds is -2 and 500 ms remain, giving 500000000.
  times[1].tv_nsec = static_cast<long>((ms - seconds * 1000) * 1000000);
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw EInOutError("Cannot set the time of \"" + path + "\": " + std::strerror(errno));
}

}  // namespace velmoran
