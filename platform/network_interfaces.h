// What the machine's network stack tells about itself, for the facts the client sends
// when it connects: the network interfaces with their kind and hardware address (from
// /sys/class/net, in the order of their interface index), the local IP addresses, and a
// description of the operating system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmoran {

enum class TInterfaceKind { ikOther, ikEthernet, ikWireless };

struct TNetworkInterface {
  int index = 0;
  std::string name;
  TInterfaceKind kind = TInterfaceKind::ikOther;
  std::vector<uint8_t> hardwareAddress;  // empty when the interface has none
};

// The interfaces sorted by index; empty when the table cannot be read.
std::vector<TNetworkInterface> NetworkInterfaces();
// The machine's IP addresses without the loopback ones: IPv4 first, then IPv6, each in
// interface order.
std::vector<std::string> LocalIPAddresses();
// Name, release and word size of the operating system ("Linux 6.1.0 x86_64 (64-bit)").
std::string OperatingSystemDescription();

}  // namespace velmoran
