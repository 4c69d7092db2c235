// Opening a TCP connection: the addresses of a host, and a connect that tries them in turn
// within one time limit for all of them together. Every socket and every address list has
// one owner, so a connect that fails at any point leaves nothing open behind it.
//
// Errors are the transport's (ESocketError, platform/tcp_transport.h).
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace velmoran {

using TDeadline = std::chrono::steady_clock::time_point;

// The moment `milliseconds` from now (now itself for 0 or less).
TDeadline DeadlineIn(int milliseconds);
// The whole milliseconds left until the deadline; 0 once it has passed.
int MillisecondsLeft(TDeadline deadline);

// One address to connect to.
struct TSocketAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
};

// The addresses of host:port (a name or an address; IPv4 and IPv6 alike) in the
// resolver's order. Raises EHostNotResolved "Host '<host>' cannot be resolved: <reason>".
std::vector<TSocketAddress> ResolveHost(const std::string& host, uint16_t port);

// An open socket descriptor with one owner: closed with its owner unless released.
class TSocketHandle {
public:
  TSocketHandle() = default;
  explicit TSocketHandle(int fd) : fFd(fd) {}
  ~TSocketHandle() { Close(); }
  TSocketHandle(TSocketHandle&& other) noexcept : fFd(other.Release()) {}
  TSocketHandle& operator=(TSocketHandle&& other) noexcept;
  TSocketHandle(const TSocketHandle&) = delete;
  TSocketHandle& operator=(const TSocketHandle&) = delete;

  int Get() const { return fFd; }
  explicit operator bool() const { return fFd >= 0; }
  // Hands the descriptor over; the handle is empty afterwards.
  int Release() noexcept;
  void Close() noexcept;

private:
  int fFd = -1;
};

// Connects to the first of the addresses that takes the connection, trying them in order;
// each gets what is left of the time until `deadline`, and once it has passed no further
// address is tried. The socket comes back blocking, its writes bounded by writeTimeoutMs
// (<= 0: no limit). Raises EConnectFailed "Cannot connect to <name>: <last failure>".
TSocketHandle ConnectFirst(const std::vector<TSocketAddress>& addresses, TDeadline deadline, int writeTimeoutMs,
                           const std::string& name);

}  // namespace velmoran
