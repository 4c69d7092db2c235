/*
 * Writes and appends text under an advisory flock lock, removes folder trees and answers small
 * questions about files. Both text writers go through OpenWaiting, which retries OpenLocked until
 * it has a locked descriptor or the time is up; WriteAll then writes and closes it, which also
 * gives up the lock. Both removal functions go through RemoveTree and the recursive RemoveEntries,
 * which works on open folder descriptors instead of resolving full paths again. Failures on disk
 * raise EInOutError in the text writers, while removals and queries report them by the return
 * value.
 */
#include "common/services/file_helper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/exception.h"

namespace velmoran {

namespace {

// Opens and locks the file; -1 with errno set when either fails.
int OpenLocked(const std::string& fileName, bool shared) {
  // No O_TRUNC here: the old content must survive until the lock is held, so WriteAllTextEx
  // truncates later.
  int fd = open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    // close may overwrite errno, which OpenWaiting reads to choose its message.
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// Tries at least once, since the deadline is tested after a failure: a waitLimitMs of 0 gives a
// single attempt. While waiting, every open error is retried, not just a lock held elsewhere.
int OpenWaiting(const std::string& fileName, bool wait, bool shared, int waitLimitMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitLimitMs);
  for (;;) {
    int fd = OpenLocked(fileName, shared);
    if (fd >= 0) return fd;
    int err = errno;
    if (!wait || std::chrono::steady_clock::now() >= deadline) {
      std::string why = err == EWOULDBLOCK
                            ? "The process cannot access the file because it is being used by another process"
                            : std::strerror(err);
      throw EInOutError("Cannot open file \"" + fileName + "\". " + why);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Takes over fd and closes it whether it succeeds or throws, so callers must not close it again.
// write may accept part of the text, so done marks where the next call resumes: after 4096 of
// 10000 bytes, it goes on with the remaining 5904.
void WriteAll(int fd, const std::string& fileName, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      throw EInOutError("Cannot write file \"" + fileName + "\". " + std::strerror(err));
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts as well.
  if (close(fd) != 0) throw EInOutError("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
}

// Visits the entries of the open folder `fd` (named `path`); never follows links.
bool RemoveEntries(int fd, const std::string& path, const TRemoveFileCallback& callback) {
  MakeFolderWritable(fd);
  // closedir closes the descriptor it works on; the duplicate leaves fd open for the fstatat,
  // openat and unlinkat calls, and for the caller to close.
  int dupFd = dup(fd);
  if (dupFd < 0) return false;
  DIR* d = fdopendir(dupFd);
  if (!d) {
    close(dupFd);
    return false;
  }
  bool result = true;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      result = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // After a failure or refusal no further subfolder is entered, whereas files are still shown
      // to the callback without being deleted.
      if (!result) continue;
      int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        result = false;
        continue;
      }
      bool ok = RemoveEntries(sub, path + "/" + name, callback);
      close(sub);
      result = ok && unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0;
    } else {
      TDirEntry entry{name, static_cast<int64_t>(st.st_size), S_ISLNK(st.st_mode)};
      if (!callback || callback(path, entry)) {
        if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) fchmodat(fd, name.c_str(), st.st_mode | S_IWUSR, 0);
        if (result) result = unlinkat(fd, name.c_str(), 0) == 0;
      } else {
        result = false;
      }
    }
  }
  closedir(d);
  return result;
}

bool RemoveTree(const std::string& dir, const TRemoveFileCallback& callback, bool removeSelf) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return removeSelf && unlink(dir.c_str()) == 0;  // the link, not its target
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool result = RemoveEntries(fd, dir, callback);
  close(fd);
  if (result && removeSelf) result = rmdir(dir.c_str()) == 0;
  return result;
}

}  // namespace

void TFileHelper::WriteAllTextEx(const std::string& fileName, const std::string& text, bool wait, bool shared,
                                 int waitLimitMs) {
  int fd = OpenWaiting(fileName, wait, shared, waitLimitMs);
  if (ftruncate(fd, 0) != 0) {
    int err = errno;
    close(fd);
    throw EInOutError("Cannot write file \"" + fileName + "\". " + std::strerror(err));
  }
  WriteAll(fd, fileName, text);
}

void TFileHelper::AppendAllTextEx(const std::string& fileName, const std::string& text, bool wait, bool shared,
                                  int waitLimitMs) {
  int fd = OpenWaiting(fileName, wait, shared, waitLimitMs);
  if (lseek(fd, 0, SEEK_END) < 0) {
    int err = errno;
    close(fd);
    throw EInOutError("Cannot write file \"" + fileName + "\". " + std::strerror(err));
  }
  WriteAll(fd, fileName, text);
}

bool ForceRemDirectories(const std::string& dir, const TRemoveFileCallback& callback) {
  VELMORAN_ASSERT(!dir.empty(), "Dir path is empty in ForceRemDirectories");
  return RemoveTree(dir, callback, true);
}

bool ForceClearDirectories(const std::string& dir, const TRemoveFileCallback& callback) {
  VELMORAN_ASSERT(!dir.empty(), "Dir path is empty in ForceClearDirectories");
  return RemoveTree(dir, callback, false);
}

int64_t GetFileSize(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

void MakeFolderWritable(int fd) {
  struct stat st {};
  // Mode 0555 becomes 0755: unlinking an entry needs write and search permission on its folder.
  if (fstat(fd, &st) == 0 && (st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR))
    fchmod(fd, st.st_mode | S_IWUSR | S_IXUSR);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace velmoran
