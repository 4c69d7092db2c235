/*
 * Turns an accepted connection's descriptor into the user id behind its other end, and that id
 * into a refusal text or nothing. SocketPeerOwner first reads both ends of the connection, then
 * asks the kernel over netlink, and reads the text table only if that gives no owner. Each step
 * reports failure as a result with a reason instead of throwing, and the reasons are joined so
 * that the final warning names both attempts. PeerRefusal then compares the id found with the
 * program's own.
 */
#include "client/binding/debugger/socket_peer_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace velmoran {

namespace {

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool ConnectionEnds(int fd, TConnectionEnds& ends, std::string& failure) {
  sockaddr_in local{}, peer{};
  socklen_t localSize = sizeof local, peerSize = sizeof peer;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) {
    failure = ErrnoText("getsockname");
    return false;
  }
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
    failure = ErrnoText("getpeername");
    return false;
  }
  // A longer address, such as an IPv6 one, is cut to the structure's size, but the family field
  // still arrives whole, so this test can be relied on before the address and port are read.
  if (local.sin_family != AF_INET || peer.sin_family != AF_INET) {
    failure = "not an IPv4 connection";
    return false;
  }
  // Only the ports are converted to host order. The addresses keep their stored form, which both
  // lookups compare without conversion.
  ends = {local.sin_addr.s_addr, ntohs(local.sin_port), peer.sin_addr.s_addr, ntohs(peer.sin_port)};
  return true;
}

// Closes the descriptor with the scope.
struct TFd {
  explicit TFd(int descriptor) : fd(descriptor) {}
  ~TFd() {
    if (fd >= 0) close(fd);
  }
  // A copy would close the same descriptor a second time, perhaps after the number had gone to
  // another file.
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int fd;
};

// The kernel's own lookup of one socket: the peer's, whose local end is the peer's address
// and port and whose remote end is the serving side.
TPeerOwner AskSockDiag(const TConnectionEnds& ends) {
  TFd link(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  // The failure text is built before the destructor of link runs, so its close cannot change errno
  // first. The later returns rely on the same order.
  if (link.fd < 0) return {false, 0, ErrnoText("sock_diag")};
  const timeval wait{1, 0};
  // Bounds the recv below to one second; a time-out comes back as a failure, and SocketPeerOwner
  // goes on to the table.
  setsockopt(link.fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // Without a dump flag this asks for the one socket named by the id, not for a list.
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = 1;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  // The ends are swapped, as the peer's socket sees them: for a server on port 9222 and a client
  // on port 40000, the source port is 40000 and the destination port 9222.
  message.request.id.idiag_sport = htons(ends.PeerPort);
  message.request.id.idiag_dport = htons(ends.LocalPort);
  message.request.id.idiag_src[0] = ends.PeerAddress;
  message.request.id.idiag_dst[0] = ends.LocalAddress;
  // The cookie would pin the query to one known socket instance. None is known here, so both words
  // say that it is not to be compared.
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(link.fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
    return {false, 0, ErrnoText("sock_diag")};

  char buffer[8192];
  const ssize_t received = recv(link.fd, buffer, sizeof buffer, 0);
  if (received < 0) return {false, 0, ErrnoText("sock_diag")};
  // The answer's messages, each a header and its data, at aligned offsets.
  constexpr size_t kHeader = NLMSG_ALIGN(sizeof(nlmsghdr));
  const size_t size = static_cast<size_t>(received);
  for (size_t at = 0; at + sizeof(nlmsghdr) <= size;) {
    nlmsghdr h;
    // Copied out because the byte buffer need not be aligned for the structure.
    std::memcpy(&h, buffer + at, sizeof h);
    // A length below the header's size must end the loop: a length of 0 would leave the offset
    // where it is for ever.
    if (h.nlmsg_len < sizeof h || at + h.nlmsg_len > size) break;
    const char* data = buffer + at + kHeader;
    if (h.nlmsg_type == NLMSG_ERROR && h.nlmsg_len >= kHeader + sizeof(nlmsgerr)) {
      nlmsgerr error;
      std::memcpy(&error, data, sizeof error);
      // Netlink carries the error as a negative errno value, hence the sign change.
      return {false, 0, std::string("sock_diag: ") + std::strerror(-error.error)};
    }
    if (h.nlmsg_type == SOCK_DIAG_BY_FAMILY && h.nlmsg_len >= kHeader + sizeof(inet_diag_msg)) {
      inet_diag_msg found;
      std::memcpy(&found, data, sizeof found);
      // The ends are checked again so that a socket with other ends, such as a listening one
      // without a remote end, is not taken for the peer's.
      if (found.id.idiag_sport == htons(ends.PeerPort) && found.id.idiag_dport == htons(ends.LocalPort) &&
          found.id.idiag_src[0] == ends.PeerAddress && found.id.idiag_dst[0] == ends.LocalAddress)
        return {true, found.idiag_uid, {}};
    }
    // The next header starts at a multiple of four: a message of 73 bytes moves the offset by 76.
    at += NLMSG_ALIGN(static_cast<size_t>(h.nlmsg_len));
  }
  return {false, 0, "sock_diag: the peer's socket is not in the answer"};
}

// "0100007F:1F90": the address as the kernel prints the stored word, the port in host order.
bool ParseTableEnd(const std::string& text, uint32_t& address, uint16_t& port) {
  // Eight address digits, the colon and four port digits make 13. In the example above, 1F90 gives
  // port 8080.
  if (text.size() != 13 || text[8] != ':') return false;
  const std::string addressText = text.substr(0, 8), portText = text.substr(9);
  char* end = nullptr;
  const unsigned long a = std::strtoul(addressText.c_str(), &end, 16);
  if (*end) return false;
  const unsigned long p = std::strtoul(portText.c_str(), &end, 16);
  if (*end) return false;
  address = static_cast<uint32_t>(a);
  port = static_cast<uint16_t>(p);
  return true;
}

}  // namespace

TPeerOwner PeerOwnerInTcpTable(std::string_view table, const TConnectionEnds& ends) {
  std::istringstream lines{std::string(table)};
  std::string line;
  std::getline(lines, line);  // the column titles
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    // Splits at white space and stops at the eighth field, the user id. Pairs joined by a colon,
    // such as the two queue sizes, count as one field.
    for (std::string field; f.size() < 8 && fields >> field;) f.push_back(field);
    if (f.size() < 8) continue;
    uint32_t localAddress = 0, remoteAddress = 0;
    uint16_t localPort = 0, remotePort = 0;
    if (!ParseTableEnd(f[1], localAddress, localPort) || !ParseTableEnd(f[2], remoteAddress, remotePort)) continue;
    if (localAddress != ends.PeerAddress || localPort != ends.PeerPort || remoteAddress != ends.LocalAddress ||
        remotePort != ends.LocalPort)
      continue;
    char* end = nullptr;
    const unsigned long uid = std::strtoul(f[7].c_str(), &end, 10);
    // A matching line with a bad owner field ends the search as a failure, since a number read
    // only in part could name the wrong user.
    if (*end || f[7].empty()) return {false, 0, "/proc/net/tcp: the owner's field is not a number"};
    return {true, static_cast<uint32_t>(uid), {}};
  }
  return {false, 0, "/proc/net/tcp: the peer's socket is not listed"};
}

TPeerOwner SocketPeerOwner(int fd) {
  TConnectionEnds ends;
  std::string failure;
  if (!ConnectionEnds(fd, ends, failure)) return {false, 0, failure};
  TPeerOwner owner = AskSockDiag(ends);
  if (owner.found) return owner;
  std::ifstream file("/proc/net/tcp");
  if (!file) return {false, 0, owner.failure + "; /proc/net/tcp cannot be read"};
  std::ostringstream table;
  table << file.rdbuf();
  // An empty table needs no case of its own: it has no lines to match and comes back as not
  // listed.
  TPeerOwner listed = PeerOwnerInTcpTable(table.str(), ends);
  if (!listed.found) listed.failure = owner.failure + "; " + listed.failure;
  return listed;
}

std::optional<std::string> PeerRefusal(const TPeerOwner& owner, uint32_t ownUid) {
  const std::string serves = "it serves only the user that runs the program (user id " + std::to_string(ownUid) + ")";
  // Must come before the comparison of ids: a failed lookup carries uid 0, which would equal
  // ownUid in a program run as root and let the unknown peer in.
  if (!owner.found)
    return "The debugger refused a connection whose user cannot be found (" + owner.failure + "): " + serves + ".";
  if (owner.uid == ownUid) return std::nullopt;
  return "The debugger refused a connection of user id " + std::to_string(owner.uid) + ": " + serves + ".";
}

}  // namespace velmoran
