/*
 * Accepts TCP connections on the loopback address and moves bytes over them with blocking calls
 * bounded by poll. The listener's two threads meet in an atomic closed flag: closing sets it and
 * shuts the socket down, which ends the accept loop, while the descriptor itself is closed later.
 * On a stream, reads go through ReadSome, which serves bytes left over from an earlier ReadUntil
 * before it touches the socket. The exact and until readers loop over it, asking a callable for
 * the wait before each piece, so per-piece time-outs and whole-read deadlines share one loop.
 */
#include "platform/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmoran {

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace

TTcpListener::~TTcpListener() { Release(); }

void TTcpListener::Listen(uint16_t port) {
  Close();
  Release();
  const std::string name = "127.0.0.1:" + std::to_string(port);
  TSocketHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) throw ESocketError("Cannot listen on " + name + ": " + ErrnoText(errno));
  const int on = 1;
  ::setsockopt(socket.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket.Get(), SOMAXCONN) != 0) {
    // Saved first, because building the message may change errno.
    const int err = errno;
    if (err == EADDRINUSE) throw EAddressInUse("Cannot listen on " + name + ": " + ErrnoText(err));
    throw ESocketError("Cannot listen on " + name + ": " + ErrnoText(err));
  }
  // Port 0 lets the system choose, so the real port is read back from the bound socket.
  socklen_t length = sizeof address;
  if (::getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw ESocketError("Cannot listen on " + name + ": " + ErrnoText(errno));
  fPort = ntohs(address.sin_port);
  fFd = socket.Release();
  // Cleared last: Accept tests this flag before it uses fFd. A throw above leaves the listener
  // closed.
  fClosed = false;
}

TSocketHandle TTcpListener::Accept() {
  while (!fClosed.load()) {
    const int accepted = ::accept4(fFd, nullptr, nullptr, SOCK_CLOEXEC);
    // Checked before errno, since Close may have come during the call; a connection that slipped
    // in then is dropped, not returned.
    if (fClosed.load()) {
      if (accepted >= 0) ::close(accepted);
      break;
    }
    if (accepted >= 0) return TSocketHandle(accepted);
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EINVAL || errno == EBADF) break;
    ::poll(nullptr, 0, 10);  // out of descriptors for a moment
  }
  return {};
}

void TTcpListener::Close() noexcept {
  // The exchange lets one caller through per Listen. The flag starts out true, so closing a
  // listener that never listened does not reach shutdown with -1.
  if (fClosed.exchange(true)) return;
  // Shutting a listening socket down wakes a thread blocked in accept.
  ::shutdown(fFd, SHUT_RDWR);
}

void TTcpListener::Release() noexcept {
  if (fFd >= 0) ::close(fFd);
  fFd = -1;
  fPort = 0;
}

namespace {

// Waits up to timeoutMs (-1: no limit) for the events on the socket; true when one came.
bool PollFor(int fd, short events, int timeoutMs) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int n = ::poll(&entry, 1, timeoutMs);
    // Poll also reports errors and hang-ups here, whatever events were asked for; the recv or send
    // that follows tells which it was.
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) throw ESocketError("Socket error while waiting: " + ErrnoText(errno));
  }
}

}  // namespace

bool TSocketStream::WaitReadable(int timeoutMs) { return PollFor(fSocket.Get(), POLLIN, timeoutMs); }

size_t TSocketStream::ReadSome(void* data, size_t size, int timeoutMs) {
  if (!fPending.empty()) {
    const size_t n = std::min(size, fPending.size());
    std::memcpy(data, fPending.data(), n);
    fPending.erase(0, n);
    return n;
  }
  if (size == 0 || !WaitReadable(timeoutMs)) return 0;
  for (;;) {
    const ssize_t n = ::recv(fSocket.Get(), data, size, 0);
    if (n > 0) return static_cast<size_t>(n);
    // Thrown rather than returned, because 0 already means that nothing came in time.
    if (n == 0) throw EConnClosedGracefully("Connection closed gracefully");
    if (errno != EINTR) throw ESocketError("Socket error while reading: " + ErrnoText(errno));
  }
}

template <class Wait>
void TSocketStream::ReadExactWith(void* data, size_t size, Wait wait) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const size_t n = ReadSome(bytes, size, wait());
    if (n == 0) throw EReadTimeout("Read timed out");
    bytes += n;
    size -= n;
  }
}

void TSocketStream::ReadExact(void* data, size_t size, int timeoutMs) {
  ReadExactWith(data, size, [timeoutMs] { return timeoutMs; });
}

void TSocketStream::ReadExact(void* data, size_t size, TDeadline deadline) {
  // What has arrived is taken even once the deadline has passed; only a wait ends there.
  ReadExactWith(data, size, [deadline] { return MillisecondsLeft(deadline); });
}

template <class Wait>
std::string TSocketStream::ReadUntilWith(std::string_view end, size_t max, Wait wait) {
  std::string text;
  size_t found;
  // Searches the whole text again each round, so an end split across two reads is still found.
  while ((found = text.find(end)) == std::string::npos) {
    if (text.size() >= max) throw EInOutError("No end of the text within " + std::to_string(max) + " bytes");
    char buffer[4096];
    const size_t n = ReadSome(buffer, sizeof buffer, wait());
    if (n == 0) throw EReadTimeout("Read timed out");
    text.append(buffer, n);
  }
  const size_t used = found + end.size();
  // The last read can overshoot max: with max 10, a 4-byte end found at 8 gives used = 12 and is
  // refused.
  if (used > max) throw EInOutError("No end of the text within " + std::to_string(max) + " bytes");
  // Goes in front, because fPending may still hold later bytes. If it held 5000, ReadSome took
  // 4096; with used = 100, the other 3996 belong before the remaining 904.
  fPending.insert(0, text, used);
  text.resize(used);
  return text;
}

std::string TSocketStream::ReadUntil(std::string_view end, size_t max, int timeoutMs) {
  return ReadUntilWith(end, max, [timeoutMs] { return timeoutMs; });
}

std::string TSocketStream::ReadUntil(std::string_view end, size_t max, TDeadline deadline) {
  return ReadUntilWith(end, max, [deadline] { return MillisecondsLeft(deadline); });
}

bool TSocketStream::WaitWritable(int timeoutMs) { return PollFor(fSocket.Get(), POLLOUT, timeoutMs); }

void TSocketStream::WriteAll(const void* data, size_t size) {
  // Loaded once, so a change made during this call applies from the next one.
  const int timeoutMs = fWriteTimeoutMs.load();
  const TDeadline deadline = DeadlineIn(timeoutMs);
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // Without a time-out the send blocks; with one it never does, and the waits share it.
    const ssize_t n = ::send(fSocket.Get(), bytes, size, MSG_NOSIGNAL | (timeoutMs > 0 ? MSG_DONTWAIT : 0));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (timeoutMs > 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0 || !WaitWritable(left)) throw ESocketError("Write timed out: the peer does not read");
        continue;
      }
      throw ESocketError("Socket error while writing: " + ErrnoText(errno));
    }
    // Send may take only part: if 60000 of 100000 bytes went, the loop goes on with the last
    // 40000.
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

// The descriptor stays open, so its number cannot be reused under a reader still in recv.
void TSocketStream::Shutdown() noexcept { ::shutdown(fSocket.Get(), SHUT_RDWR); }

}  // namespace velmoran
