/*
 * Turns a host name into socket addresses and opens a TCP connection to one of them. A caller
 * resolves the host, sets a deadline and passes both to ConnectFirst, which gives each address to
 * ConnectOne until one succeeds. The sockets connect in non-blocking mode so that poll can hold
 * the wait to the shared deadline, and TSocketHandle closes the failed ones.
 */
#include "platform/tcp_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/request_cut.h"
#include "platform/tcp_transport.h"

namespace velmoran {

namespace {

using Clock = std::chrono::steady_clock;

struct AddressListFree {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

// Waits until the socket is writable (its connect has ended one way or the other); false
// when the time ran out first.
bool WaitWritable(int fd, TDeadline deadline) {
  // An interrupted poll starts again with the time recomputed, so signals do not lengthen the
  // wait; a cut-short request ends it by an exception.
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    const int r = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) throw ESocketError(std::string("Waiting on the socket failed: ") + std::strerror(errno));
    if (RequestsCutShort()) throw ESocketError(kCutShortText);
  }
}

// A connected, blocking socket for the address, or an empty handle with `error` set.
TSocketHandle ConnectOne(const TSocketAddress& to, TDeadline deadline, int writeTimeoutMs, std::string& error) {
  TSocketHandle socket(::socket(to.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!socket) {
    error = std::strerror(errno);
    return {};
  }
  int r = ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&to.address), to.length);
  if (r != 0 && errno == EINPROGRESS) {
    if (MillisecondsLeft(deadline) > 0 && WaitWritable(socket.Get(), deadline)) {
      // Writable only means that the attempt has ended; SO_ERROR tells how. It is copied to errno
      // so that the failures below share one path.
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &err, &len);
      r = err == 0 ? 0 : -1;
      errno = err;
    } else {
      r = -1;
      errno = ETIMEDOUT;
    }
  }
  if (r == 0) {
    // Connected: from here on the socket blocks, bounded by SO_RCVTIMEO / SO_SNDTIMEO.
    const int flags = ::fcntl(socket.Get(), F_GETFL);
    timeval tv{};
    // 2500 ms becomes 2 s and 500000 µs; a timeval left at zero means no limit.
    if (writeTimeoutMs > 0) {
      tv.tv_sec = writeTimeoutMs / 1000;
      tv.tv_usec = (writeTimeoutMs % 1000) * 1000;
    }
    if (flags >= 0 && ::fcntl(socket.Get(), F_SETFL, flags & ~O_NONBLOCK) == 0 &&
        ::setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0)
      return socket;
  }
  // The text is taken before the return, where the handle's destructor closes the socket.
  error = std::strerror(errno);
  return {};
}

}  // namespace

TDeadline DeadlineIn(int milliseconds) {
  return Clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
}

int MillisecondsLeft(TDeadline deadline) {
  // The cast drops fractions, so less than one millisecond left already counts as 0.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::vector<TSocketAddress> ResolveHost(const std::string& host, uint16_t port) {
  addrinfo hints{};  // family 0: IPv4 and IPv6 addresses alike
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) throw EHostNotResolved("Host '" + host + "' cannot be resolved: " + gai_strerror(rc));
  // Owned from here on, so the list is freed even if growing the vector throws.
  const std::unique_ptr<addrinfo, AddressListFree> list(found);
  std::vector<TSocketAddress> addresses;
  for (const addrinfo* a = list.get(); a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    TSocketAddress address;
    std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    addresses.push_back(address);
  }
  return addresses;
}

TSocketHandle& TSocketHandle::operator=(TSocketHandle&& other) noexcept {
  // Without this test a self-move would close the descriptor it should keep.
  if (this != &other) {
    Close();
    fFd = other.Release();
  }
  return *this;
}

int TSocketHandle::Release() noexcept {
  const int fd = fFd;
  fFd = -1;
  return fd;
}

void TSocketHandle::Close() noexcept {
  if (fFd >= 0) ::close(fFd);
  // Emptying the handle keeps a second Close, or the destructor, from closing a number the system
  // may have reused.
  fFd = -1;
}

TSocketHandle ConnectFirst(const std::vector<TSocketAddress>& addresses, TDeadline deadline, int writeTimeoutMs,
                           const std::string& name) {
  // Stays as the reason when the list is empty; otherwise each failed attempt overwrites it.
  std::string lastError = "no address";
  for (const TSocketAddress& address : addresses) {
    if (TSocketHandle socket = ConnectOne(address, deadline, writeTimeoutMs, lastError)) return socket;
    // Tested after the attempt, so the first address is tried even with an expired deadline.
    if (MillisecondsLeft(deadline) == 0) break;
  }
  throw EConnectFailed("Cannot connect to " + name + ": " + lastError);
}

}  // namespace velmoran
