// Whose is the other end of a loopback connection: the user id that owns the peer's socket,
// as the kernel's socket table holds it. The debugger's server serves only the user that
// runs the program, since a session may read everything the program holds (its password
// among them) and run code as that user.
//
// The table is asked through the sock_diag netlink query (the one `ss` uses) for the
// peer's socket, named by both ends' addresses and ports; where that query is not to be
// had, /proc/net/tcp is read and matched by both ends. A peer that neither finds is
// unknown, and an unknown peer is refused like another user's.
//
// Threads: any thread; nothing is shared.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

// The owner of a connection's peer socket: its user id when found, else why not.
struct TPeerOwner {
  bool found = false;
  uint32_t uid = 0;
  std::string failure;
};

// Looks up the owner of the peer of an accepted IPv4 TCP connection (its descriptor).
TPeerOwner SocketPeerOwner(int fd);

// Both ends of a connection as the serving side sees them: addresses as stored in the
// socket address (network order), ports in host order.
struct TConnectionEnds {
  uint32_t LocalAddress = 0;
  uint16_t LocalPort = 0;
  uint32_t PeerAddress = 0;
  uint16_t PeerPort = 0;
};

// The peer's owner as the text of /proc/net/tcp gives it: the line whose local end is the
// peer and whose remote end is the serving side.
TPeerOwner PeerOwnerInTcpTable(std::string_view table, const TConnectionEnds& ends);

// How the server finds a connection's peer owner (tests put their own in).
using TPeerOwnerLookup = std::function<TPeerOwner(int fd)>;

// The warning that refuses a peer, or nothing when the peer is the serving user itself.
std::optional<std::string> PeerRefusal(const TPeerOwner& owner, uint32_t ownUid);

}  // namespace velmoran
