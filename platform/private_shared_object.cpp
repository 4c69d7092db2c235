/*
 * Decides from owner and mode bits whether a shared object is private to the effective user, and
 * looks up an object's owner by its file name.
 */
#include "platform/private_shared_object.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmoran {

void CheckPrivateSharedObject(int fd, const std::string& kind, const std::string& name) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    const int code = errno;
    throw ENamedObjectError("Cannot read the owner of the " + kind + " \"" + name + "\": " + std::strerror(code), code);
  }
  const std::string object = "The " + kind + " \"" + name + "\"";
  if (info.st_uid != geteuid())
    throw ENamedObjectNotPrivate(object + " belongs to another user (uid " + std::to_string(info.st_uid) +
                                 "), not to this one (uid " + std::to_string(geteuid()) + ")");
  // 077 covers the group's and others' bits: mode 0640 leaves 040 and is refused, 0600 leaves 0.
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    throw ENamedObjectNotPrivate(object + " is open to other users (mode " + mode + "); it must be mode 0600");
  }
}

std::optional<uid_t> SharedObjectOwner(const std::string& systemName) {
  // A "/" could lead the path out of /dev/shm, and a NUL would cut it short.
  if (systemName.empty() || systemName.find('/') != std::string::npos || systemName.find('\0') != std::string::npos)
    return std::nullopt;
  struct stat info {};
  // lstat reports on a symbolic link itself, not on its target.
  if (lstat(("/dev/shm/" + systemName).c_str(), &info) != 0) return std::nullopt;
  return info.st_uid;
}

}  // namespace velmoran
