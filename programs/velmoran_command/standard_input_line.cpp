#include "programs/velmoran_command/standard_input_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/main_thread_queue.h"
#include "platform/main_thread_wake.h"
#include "programs/velmoran_command/stop_signals.h"

namespace velmoran {

std::optional<std::string> ReadStandardInputLine() {
  // Made before the first look at the stop: a signal after that look wakes the poll below.
  const int wake = MainThreadWakeDescriptor();
  std::string line;
  for (;;) {
    if (StopSignal() != 0) return std::nullopt;
    pollfd fds[] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;  // nothing more can be read: what came so far is the line
    }
    if (fds[1].revents & POLLIN) {
      if (StopSignal() != 0) return std::nullopt;
      // Work handed to the main thread meanwhile.
      ClearMainThreadWake();
      MainThreadQueue::Drain();
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace velmoran
