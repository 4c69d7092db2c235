#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/exception.h"

namespace velmoran {

namespace {

// A temporary file is the target's name followed by this and six letters or digits.
constexpr std::string_view kTempInfix = ".tmp-";
constexpr size_t kTempRandomLength = 6;
constexpr int kCreateAttempts = 100;

struct FolderAndName {
  std::string folder;
  std::string name;
};

FolderAndName Split(const std::string& fileName) {
  size_t slash = fileName.rfind('/');
  if (slash == std::string::npos) return {".", fileName};
  return {slash == 0 ? "/" : fileName.substr(0, slash), fileName.substr(slash + 1)};
}

bool IsTemporaryOf(const std::string& entry, const std::string& target) {
  const size_t prefix = target.size() + kTempInfix.size();
  if (entry.size() != prefix + kTempRandomLength || entry.compare(0, target.size(), target) != 0 ||
      entry.compare(target.size(), kTempInfix.size(), kTempInfix) != 0)
    return false;
  for (size_t i = prefix; i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes what earlier writes of the same target left behind when they were killed. A
// writer holds a lock on its temporary file until the rename, so a file that can be locked
// has no writer anymore; the file of a writer at work is left alone.
void RemoveStaleTemporariesOf(const FolderAndName& target) {
  DIR* d = opendir(target.folder.c_str());
  if (!d) return;
  const int folderFd = dirfd(d);
  while (dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    if (!IsTemporaryOf(entry, target.name)) continue;
    int fd = openat(folderFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat locked {
    }, named{};
    if (fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && locked.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(folderFd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
      unlinkat(folderFd, entry.c_str(), 0);
    close(fd);
  }
  closedir(d);
}

// Creates a new temporary file beside the target (the kernel applies the umask to `mode`)
// and locks it; -1 with errno set when that fails.
int CreateTemporary(const std::string& fileName, mode_t mode, std::string& tempName) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    unsigned char random[kTempRandomLength];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    tempName = fileName;
    tempName += kTempInfix;
    for (unsigned char r : random) tempName += kLetters[r % (sizeof kLetters - 1)];
    int fd = open(tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    struct stat st {};
    int rc;
    while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0 || fstat(fd, &st) != 0) {
      int err = errno;
      close(fd);
      unlink(tempName.c_str());
      errno = err;
      return -1;
    }
    if (st.st_nlink > 0) return fd;
    close(fd);  // a cleaner locked the new file before this writer did and removed it
  }
  errno = EEXIST;
  return -1;
}

// How ReplaceFile treats what the name holds right before the rename.
enum class TReplaceKind {
  rkAny,          // whatever it is, the new file takes its name
  rkRegularOnly,  // only a regular file or nothing: never a link, folder, device, FIFO or socket
};

// What of a replacement is flushed to disk before the write returns.
enum class TFlush {
  flNone,              // nothing: a crash may leave the old content or an empty file
  flContent,           // the new content before the rename (none when there is no content)
  flContentAndFolder,  // that, and the folder after the rename, so that the rename lasts
};

void ReplaceFile(const std::string& fileName, const std::function<void(const TAtomicFileWriter&)>& produce, mode_t mode,
                 TFlush flush, TReplaceKind kind = TReplaceKind::rkAny);

// The most links followed for one name, as the kernel's limit.
constexpr int kMaxLinksFollowed = 40;

// Why a name is refused, for the messages of the write.
std::string RefusalText(TReplaceRefusal refusal) {
  switch (refusal) {
    case TReplaceRefusal::rrNotRegular:
      return "it is not a regular file";
    case TReplaceRefusal::rrForeignLink:
      return "it is a link that belongs neither to this user nor to the owner of its folder";
    case TReplaceRefusal::rrNone:
      break;
  }
  return {};
}

// The producer that writes `content` in one piece.
std::function<void(const TAtomicFileWriter&)> WholeContent(const std::string& content) {
  return [&content](const TAtomicFileWriter& write) { write(content.data(), content.size()); };
}

// Whether the regular file `fileName` (not a link) holds exactly `content`.
bool HoldsContent(const std::string& fileName, const std::string& content) {
  const int fd = open(fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) == content.size();
  // Read in pieces of up to 1 MiB: a file of that size takes one read, and the read that
  // asks for one byte more finds the end (a file that grew while it was read is not the
  // same either).
  constexpr size_t kPiece = size_t{1} << 20;
  std::string buffer(same ? std::min(content.size() + 1, kPiece) : 0, '\0');
  size_t done = 0;
  while (same) {
    const ssize_t n = read(fd, buffer.data(), std::min(buffer.size(), content.size() + 1 - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) same = false;
    if (n <= 0) break;
    const size_t got = static_cast<size_t>(n);
    same = done + got <= content.size() && std::memcmp(buffer.data(), content.data() + done, got) == 0;
    done += got;
  }
  close(fd);
  return same && done == content.size();
}

}  // namespace

void RemoveStaleTemporaries(const std::string& fileName) { RemoveStaleTemporariesOf(Split(fileName)); }

void WriteFileAtomically(const std::string& fileName, const std::string& content, mode_t mode) {
  WriteFileAtomically(fileName, WholeContent(content), mode);
}

void WriteFileAtomically(const std::string& fileName, const std::function<void(const TAtomicFileWriter&)>& produce,
                         mode_t mode) {
  ReplaceFile(fileName, produce, mode, TFlush::flContentAndFolder);
}

TReplaceTarget ResolveReplaceTarget(const std::string& fileName) {
  TReplaceTarget target{fileName, TReplaceRefusal::rrNone};
  for (int followed = 0;; ++followed) {
    struct stat named {};
    if (lstat(target.path.c_str(), &named) != 0) return target;  // nothing there yet, or not to be looked at
    if (S_ISREG(named.st_mode)) return target;
    if (!S_ISLNK(named.st_mode) || followed == kMaxLinksFollowed) {
      target.refusal = TReplaceRefusal::rrNotRegular;
      return target;
    }
    const FolderAndName at = Split(target.path);
    struct stat folder {};
    if (named.st_uid != geteuid() && (stat(at.folder.c_str(), &folder) != 0 || folder.st_uid != named.st_uid)) {
      target.refusal = TReplaceRefusal::rrForeignLink;
      return target;
    }
    // Where the kernel's links lead, when they lead anywhere, is the answer for what is not a
    // file: a link of /proc names no path that can be followed by its text.
    struct stat reached {};
    if (stat(target.path.c_str(), &reached) == 0 && !S_ISREG(reached.st_mode)) {
      target.refusal = TReplaceRefusal::rrNotRegular;
      return target;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t length = readlink(target.path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<size_t>(length) >= link.size()) {
      // Changed while it was looked at, or unreadable: nothing it leads to may be replaced.
      target.refusal = TReplaceRefusal::rrNotRegular;
      return target;
    }
    link.resize(static_cast<size_t>(length));
    target.path = link[0] == '/' ? link : (at.folder == "/" ? "/" : at.folder + "/") + link;
  }
}

void WriteRegularFileAtomically(const std::string& fileName, const std::string& content, mode_t mode) {
  const TReplaceTarget target = ResolveReplaceTarget(fileName);
  if (target.refusal != TReplaceRefusal::rrNone)
    throw EInOutError("Cannot replace \"" + fileName + "\": " + RefusalText(target.refusal));
  ReplaceFile(target.path, WholeContent(content), mode, TFlush::flContentAndFolder, TReplaceKind::rkRegularOnly);
}

bool WriteRebuildableFile(const std::string& fileName, const std::string& content, mode_t mode) {
  if (HoldsContent(fileName, content)) {
    // A writer of the same content that was killed left its temporary file all the same.
    RemoveStaleTemporariesOf(Split(fileName));
    return false;
  }
  ReplaceFile(fileName, WholeContent(content), mode, TFlush::flNone);
  return true;
}

void WriteCacheFileAtomically(const std::string& fileName, const std::string& content, mode_t mode) {
  ReplaceFile(fileName, WholeContent(content), mode, TFlush::flContent);
}

namespace {

void ReplaceFile(const std::string& fileName, const std::function<void(const TAtomicFileWriter&)>& produce, mode_t mode,
                 TFlush flush, TReplaceKind kind) {
  const FolderAndName target = Split(fileName);
  RemoveStaleTemporariesOf(target);
  std::string tempName;
  size_t written = 0;  // bytes of content so far
  int fd = CreateTemporary(fileName, mode, tempName);
  if (fd < 0) throw EInOutError("Cannot create a temporary file for \"" + fileName + "\": " + std::strerror(errno));
  auto fail = [&](const char* what) {
    int err = errno;
    close(fd);
    fd = -1;
    unlink(tempName.c_str());
    throw EInOutError(std::string("Cannot ") + what + " \"" + fileName + "\": " + std::strerror(err));
  };
  auto write = [&](const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(fd, bytes + done, size - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("write");
      }
      done += static_cast<size_t>(n);
    }
    written += size;
  };
  try {
    produce(write);
  } catch (...) {
    // A failed write has closed and removed the file already.
    if (fd >= 0) {
      close(fd);
      unlink(tempName.c_str());
    }
    throw;
  }
  // An empty file has no content to lose: its rename alone gives the name the new content.
  const bool flushContent = flush == TFlush::flContentAndFolder || (flush == TFlush::flContent && written > 0);
  if (flushContent && fsync(fd) != 0) fail("flush");
  if (kind == TReplaceKind::rkRegularOnly) {
    // What took the name while the content was written is not replaced either.
    struct stat named {};
    if (lstat(fileName.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
      close(fd);
      fd = -1;
      unlink(tempName.c_str());
      throw EInOutError("Cannot replace \"" + fileName + "\": " + RefusalText(TReplaceRefusal::rrNotRegular));
    }
  }
  if (rename(tempName.c_str(), fileName.c_str()) != 0) fail("replace");
  close(fd);  // the content is on disk already (or need not be); closing only drops the lock
  if (flush != TFlush::flContentAndFolder) return;
  // The rename itself lasts only once the folder is on disk too.
  int folderFd = open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0 || (fsync(folderFd) != 0 && errno != EINVAL)) {
    int err = errno;
    if (folderFd >= 0) close(folderFd);
    throw EInOutError("Cannot flush the folder of \"" + fileName + "\": " + std::strerror(err));
  }
  close(folderFd);
}

}  // namespace

}  // namespace velmoran
