#include "programs/velmoran_command/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velmoran {

void KeepStandardDescriptorsOpen() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (opened < 0) return;
    if (opened == fd) {
      // The standard descriptors are inherited by the programs the run starts.
      ::fcntl(fd, F_SETFD, 0);
      continue;
    }
    ::dup2(opened, fd);
    ::close(opened);
  }
}

}  // namespace velmoran
