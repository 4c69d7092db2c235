#include "client/documents/fetch_work.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/services/guid.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// The names of work files and folders begin so; a work file's write adds ".tmp-" and six
// letters to it while it writes.
constexpr std::string_view kWorkPrefix = ".~fetch-";
constexpr mode_t kWorkFolderMode = 0700;
constexpr int kCreateAttempts = 100;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return path.substr(0, slash == std::string::npos ? 0 : slash + 1);
}

// Takes the lock of the open file or folder, waiting for a sweep that holds it.
bool Lock(int fd) {
  int rc;
  while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  return rc == 0;
}

// Removes what the open folder holds, without following a link: a link is removed as a
// link, a folder with its contents. False when something stays.
bool RemoveContents(int folderFd) {
  const int listFd = dup(folderFd);
  if (listFd < 0) return false;
  DIR* d = fdopendir(listFd);
  if (!d) {
    close(listFd);
    return false;
  }
  bool all = true;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (fstatat(folderFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      all = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      const int sub = openat(folderFd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const bool emptied = sub >= 0 && RemoveContents(sub);
      if (sub >= 0) close(sub);
      if (!emptied || unlinkat(folderFd, e->d_name, AT_REMOVEDIR) != 0) all = false;
    } else if (unlinkat(folderFd, e->d_name, 0) != 0) {
      all = false;
    }
  }
  closedir(d);
  return all;
}

// Removes the folder's entry `name` when it is the user's own file or folder (not a link)
// and its lock can be taken; a folder goes with its contents.
void RemoveWhenUnlocked(int folderFd, const char* name) {
  struct stat named {};
  if (fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_uid != geteuid()) return;
  const bool folder = S_ISDIR(named.st_mode);
  if (!folder && !S_ISREG(named.st_mode)) return;
  const int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return;
  struct stat locked {}, again{};
  // Still what was looked at, and no fetch at work holds it: it is the sweep's to remove.
  if (fstat(fd, &locked) == 0 && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino &&
      flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(folderFd, name, &again, AT_SYMLINK_NOFOLLOW) == 0 &&
      again.st_dev == locked.st_dev && again.st_ino == locked.st_ino) {
    if (!folder)
      unlinkat(folderFd, name, 0);
    else if (RemoveContents(fd))
      unlinkat(folderFd, name, AT_REMOVEDIR);
  }
  close(fd);
}

}  // namespace

TFetchWorkFolder::TFetchWorkFolder(const std::string& path) {
  const std::string folder = FolderOf(path);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    fPath = folder + std::string(kWorkPrefix) + NewGuid();
    if (mkdir(fPath.c_str(), kWorkFolderMode) != 0) {
      if (errno == EEXIST) continue;
      break;
    }
    const int fd = open(fPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) continue;  // a sweep removed the new folder already
    struct stat st {};
    if (fd < 0 || !Lock(fd) || fstat(fd, &st) != 0) {
      // Not a sweep's doing: the folder cannot be used.
      const int err = errno;
      if (fd >= 0) close(fd);
      rmdir(fPath.c_str());
      errno = err;
      break;
    }
    if (st.st_nlink > 0) {
      fLock = fd;
      return;
    }
    close(fd);  // a sweep locked the new folder before this fetch did and removed it
    errno = EEXIST;
  }
  throw EInOutError("Cannot create a work folder in \"" + folder + "\": " + std::strerror(errno));
}

TFetchWorkFolder::~TFetchWorkFolder() {
  // Removed while locked: no sweep takes it meanwhile. What cannot be removed stays for a
  // later sweep.
  if (RemoveContents(fLock)) rmdir(fPath.c_str());
  close(fLock);
}

std::string TFetchWorkFolder::NewFile() { return fPath + "/" + std::to_string(++fFiles); }

void RemoveStaleFetchWork(const std::string& path) {
  const std::string folder = FolderOf(path);
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  const int folderFd = dirfd(d);
  while (dirent* e = readdir(d))
    if (std::string_view(e->d_name).starts_with(kWorkPrefix)) RemoveWhenUnlocked(folderFd, e->d_name);
  closedir(d);
}

}  // namespace velmoran
