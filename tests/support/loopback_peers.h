// Test helpers: connect targets on loopback addresses (127.0.0.0/8 only), made of bare
// sockets, and the count of the process's open descriptors.
//  - LoopbackPeer(ip, kRefusing): a bound port that does not listen; a connect is refused.
//  - LoopbackPeer(ip, kSilent): a listener that never accepts; a connect succeeds and the
//    peer never says a word.
//  - UnansweredPeer(ip): a listener whose accept queue is full; the kernel drops further
//    connection requests, so a connect is never answered at all.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmoran::testing {

// The number of descriptors this process holds open.
inline size_t OpenDescriptors() {
  const std::filesystem::directory_iterator entries("/proc/self/fd");
  return static_cast<size_t>(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)));
}

class LoopbackPeer {
public:
  enum Kind { kRefusing, kSilent };

  LoopbackPeer(const std::string& ip, Kind kind) : fIp(ip) {
    sockaddr_in addr = Address(0);
    const int fd = Keep(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        (kind == kSilent && ::listen(fd, 0) != 0))
      throw std::runtime_error("no loopback socket on " + ip);
    fPort = ntohs(addr.sin_port);
  }
  ~LoopbackPeer() {
    for (int fd : fFds) ::close(fd);
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  const std::string& Ip() const { return fIp; }
  uint16_t Port() const { return fPort; }

protected:
  sockaddr_in Address(uint16_t port) const {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, fIp.c_str(), &addr.sin_addr) != 1) throw std::runtime_error("not an address: " + fIp);
    return addr;
  }
  int Keep(int fd) {
    if (fd < 0) throw std::runtime_error("no socket");
    fFds.push_back(fd);
    return fd;
  }

private:
  std::string fIp;
  uint16_t fPort = 0;
  std::vector<int> fFds;
};

class UnansweredPeer : public LoopbackPeer {
public:
  explicit UnansweredPeer(const std::string& ip) : LoopbackPeer(ip, kSilent) {
    // Two connections that are never accepted fill the queue of a listener with backlog 0.
    const sockaddr_in addr = Address(Port());
    for (int i = 0; i < 2; ++i) {
      const int fd = Keep(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    }
  }
};

}  // namespace velmoran::testing
