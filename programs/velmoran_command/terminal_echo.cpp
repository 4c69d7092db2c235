#include "programs/velmoran_command/terminal_echo.h"

#include <termios.h>

#include <atomic>

namespace velmoran {

namespace {

// The terminal's mode before, written before g_changed is set and read only by whoever
// clears it.
struct termios g_saved {};
int g_fd = -1;
std::atomic<bool> g_changed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop signal's handler reads g_changed");

}  // namespace

TTerminalEchoOff::TTerminalEchoOff(int fd) {
  struct termios mode {};
  if (::tcgetattr(fd, &mode) != 0) return;
  g_saved = mode;
  g_fd = fd;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  mode.c_lflag |= ECHONL;
  // Set before the mode changes: a stop that comes right after it puts the mode back.
  g_changed = true;
  if (::tcsetattr(fd, TCSANOW, &mode) != 0) g_changed = false;
}

TTerminalEchoOff::~TTerminalEchoOff() { RestoreTerminalEcho(); }

void RestoreTerminalEcho() {
  if (g_changed.exchange(false)) ::tcsetattr(g_fd, TCSANOW, &g_saved);
}

}  // namespace velmoran
