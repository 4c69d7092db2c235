// Holds the advisory lock (flock) of a file or folder for the test's scope, as a writer or
// fetch at work holds the lock of what it is writing.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace velmoran::testing {

class TLockHolder {
public:
  explicit TLockHolder(const std::string& path) : fFd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fFd >= 0) fLocked = flock(fFd, LOCK_EX | LOCK_NB) == 0;
  }
  ~TLockHolder() {
    if (fFd >= 0) close(fFd);
  }
  TLockHolder(const TLockHolder&) = delete;
  TLockHolder& operator=(const TLockHolder&) = delete;
  bool Locked() const { return fLocked; }

private:
  int fFd;
  bool fLocked = false;
};

}  // namespace velmoran::testing
