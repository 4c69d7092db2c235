#include "programs/velmoran_command/standard_input_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/main_thread_queue.h"
#include "platform/main_thread_wake.h"
#include "programs/velmoran_command/stop_signals.h"

namespace velmoran {

namespace {

// Collects the line's bytes up to the bound: the line's own bytes and one more for a "\r"
// before its newline.
class TLineTaker {
public:
  // Whether the byte still fits; a byte past the bound ends the line as too long.
  bool Take(char c) {
    if (fLine.text.size() > kMaxPasswordLineBytes) {
      fLine.end = TInputLineEnd::leTooLong;
      return false;
    }
    fLine.text.push_back(c);
    fAny = true;
    return true;
  }
  // The line once its input ended (at a newline, at the input's end, or at the bound).
  TInputLine Finish() {
    if (fLine.end == TInputLineEnd::leLine) {
      if (!fLine.text.empty() && fLine.text.back() == '\r') fLine.text.pop_back();
      if (fLine.text.size() > kMaxPasswordLineBytes) fLine.end = TInputLineEnd::leTooLong;
      else if (!fAny) fLine.end = fNewline ? TInputLineEnd::leLine : TInputLineEnd::leNoInput;
    }
    if (fLine.end != TInputLineEnd::leLine) fLine.text.clear();
    return std::move(fLine);
  }
  void Newline() { fNewline = true; }
  void Stopped() { fLine.end = TInputLineEnd::leStopped; }

private:
  TInputLine fLine;
  bool fAny = false;      // a byte of the line came
  bool fNewline = false;  // the line's newline came
};

}  // namespace

TInputLine ReadStandardInputLine() {
  // Made before the first look at the stop: a signal after that look wakes the poll below.
  const int wake = MainThreadWakeDescriptor();
  TLineTaker line;
  for (;;) {
    if (StopSignal() != 0) {
      line.Stopped();
      break;
    }
    pollfd fds[] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;  // nothing more can be read: what came so far is the line
    }
    if (fds[1].revents & POLLIN) {
      if (StopSignal() != 0) {
        line.Stopped();
        break;
      }
      // Work handed to the main thread meanwhile.
      ClearMainThreadWake();
      MainThreadQueue::Drain();
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\n') {
      line.Newline();
      break;
    }
    if (!line.Take(c)) break;
  }
  return line.Finish();
}

TInputLine ReadInputLine(std::istream& input) {
  TLineTaker line;
  for (char c = 0; input.get(c);) {
    if (c == '\n') {
      line.Newline();
      break;
    }
    if (!line.Take(c)) break;
  }
  return line.Finish();
}

}  // namespace velmoran
