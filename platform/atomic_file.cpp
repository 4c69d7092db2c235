#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/exception.h"

namespace velmoran {

void WriteFileAtomically(const std::string& fileName, const std::string& content, mode_t mode) {
  std::string tmpl = fileName + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0)
    throw EInOutError("Cannot create a temporary file for \"" + fileName + "\": " + std::strerror(errno));
  auto fail = [&](const char* what) {
    int err = errno;
    close(fd);
    unlink(name.data());
    throw EInOutError(std::string("Cannot ") + what + " \"" + fileName + "\": " + std::strerror(err));
  };
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, mode & ~mask) != 0) fail("set the permissions of");
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) fail("flush");
  if (close(fd) != 0) {
    int err = errno;
    unlink(name.data());
    throw EInOutError("Cannot close \"" + fileName + "\": " + std::strerror(err));
  }
  if (rename(name.data(), fileName.c_str()) != 0) {
    int err = errno;
    unlink(name.data());
    throw EInOutError("Cannot replace \"" + fileName + "\": " + std::strerror(err));
  }
}

}  // namespace velmoran
