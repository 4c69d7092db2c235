// Opening connections: one time limit for all of a host's addresses, and nothing left
// open by a connect that fails.
#include "platform/tcp_connect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/tcp_transport.h"
#include "support/loopback_peers.h"

using namespace velmoran;
using velmoran::testing::LoopbackPeer;
using velmoran::testing::OpenDescriptors;
using velmoran::testing::UnansweredPeer;

namespace {

// Keeps the peers in the order given, so each test fixes which address stands first in the list
// that ConnectFirst gets.
std::vector<TSocketAddress> AddressesOf(const std::vector<const LoopbackPeer*>& peers) {
  std::vector<TSocketAddress> all;
  for (const LoopbackPeer* peer : peers)
    for (const TSocketAddress& a : ResolveHost(peer->Ip(), peer->Port())) all.push_back(a);
  return all;
}

TEST(TcpConnectTest, TheFirstAddressThatAnswersIsTaken) {
  LoopbackPeer refusing("127.0.0.2", LoopbackPeer::kRefusing);
  LoopbackPeer listening("127.0.0.3", LoopbackPeer::kSilent);
  // The refusing address stands first, so a connect that gave up at the first error would throw
  // here instead of returning a handle.
  TSocketHandle socket = ConnectFirst(AddressesOf({&refusing, &listening}), DeadlineIn(10000), 1000, "peers");
  ASSERT_TRUE(socket);
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  // getpeername tells which peer was really reached. The port comes back in network byte order,
  // hence ntohs before the comparison.
  ASSERT_EQ(::getpeername(socket.Get(), reinterpret_cast<sockaddr*>(&peer), &len), 0);
  EXPECT_EQ(ntohs(peer.sin_port), listening.Port());
}

TEST(TcpConnectTest, AConnectThatFailsOnEveryAddressLeavesNothingOpen) {
  struct Case {
    const char* name;
    bool secondRefuses;  // false: the second address never answers (the time runs out)
  };
  for (const Case& k : {Case{"refused, then refused", true}, Case{"refused, then no answer", false}}) {
    SCOPED_TRACE(k.name);
    LoopbackPeer first("127.0.0.2", LoopbackPeer::kRefusing);
    std::unique_ptr<LoopbackPeer> second;
    if (k.secondRefuses)
      second = std::make_unique<LoopbackPeer>("127.0.0.3", LoopbackPeer::kRefusing);
    else
      second = std::make_unique<UnansweredPeer>("127.0.0.3");
    // The peers are up and the addresses resolved before the count is taken, so a difference later
    // can only come from the connect attempts.
    const std::vector<TSocketAddress> addresses = AddressesOf({&first, second.get()});
    const size_t before = OpenDescriptors();
    try {
      ConnectFirst(addresses, DeadlineIn(300), 1000, "peers");
      ADD_FAILURE() << "connected";
    } catch (const ESocketError& e) {
      // rfind from position 0 can match only at the very start, so a result of 0 means the message
      // has this prefix.
      EXPECT_EQ(e.Message().rfind("Cannot connect to peers: ", 0), 0u) << e.Message();
    }
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

TEST(TcpConnectTest, OneTimeLimitCoversAllAddressesTogether) {
  constexpr int kLimitMs = 300;
  std::vector<std::unique_ptr<UnansweredPeer>> peers;
  std::vector<const LoopbackPeer*> all;
  for (int i = 2; i < 10; ++i) {
    peers.push_back(std::make_unique<UnansweredPeer>("127.0.0." + std::to_string(i)));
    // The raw pointers stay valid while the other vector grows, because growth moves the
    // unique_ptrs and not the peers they own.
    all.push_back(peers.back().get());
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(ConnectFirst(AddressesOf(all), DeadlineIn(kLimitMs), 1000, "peers"), ESocketError);
  const auto took = std::chrono::steady_clock::now() - start;
  // A limit per address would take 8 times the limit; the bound leaves room for a slow machine.
  EXPECT_LT(took, std::chrono::milliseconds(kLimitMs * static_cast<int>(all.size()) / 2));
}

TEST(TcpConnectTest, HostsResolveToTheirAddresses) {
  const std::vector<TSocketAddress> one = ResolveHost("127.0.0.1", 8090);
  ASSERT_EQ(one.size(), 1u);
  const auto* in = reinterpret_cast<const sockaddr_in*>(&one[0].address);
  EXPECT_EQ(in->sin_family, AF_INET);
  EXPECT_EQ(ntohs(in->sin_port), 8090);
  EXPECT_EQ(one[0].length, sizeof(sockaddr_in));
  // The name may resolve to IPv4, IPv6 or both, depending on the machine, so only an empty result
  // counts as a failure.
  EXPECT_FALSE(ResolveHost("localhost", 8090).empty());
}

TEST(TcpConnectTest, ASocketHandleClosesWhatItOwns) {
  const size_t before = OpenDescriptors();
  {
    TSocketHandle kept(::socket(AF_INET, SOCK_STREAM, 0));
    TSocketHandle moved(std::move(kept));
    EXPECT_FALSE(kept);
    EXPECT_TRUE(moved);
    // The move hands over the one descriptor, so two handles add just one to the count.
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  TSocketHandle released(::socket(AF_INET, SOCK_STREAM, 0));
  // Release gives the descriptor up without closing it. The count stays one higher and the test
  // has to close it itself.
  const int fd = released.Release();
  EXPECT_FALSE(released);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  ::close(fd);
}

}  // namespace
