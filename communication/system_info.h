// Facts about this machine that the client sends in the connection handshake.
#pragma once

#include <string>
#include <vector>

#include "platform/network_interfaces.h"

namespace velmoran {

// The MAC addresses of the machine's network interfaces as "AA-BB-CC-DD-EE-FF": first the
// wireless interfaces, then the Ethernet ones, each in interface order; an address whose
// first six bytes are all zero is left out, and so is one already listed. The handshake
// sends the last one, so an Ethernet adapter's address whenever the machine has one.
std::vector<std::string> GetMACAddresses();
std::vector<std::string> GetMACAddresses(const std::vector<TNetworkInterface>& interfaces);

}  // namespace velmoran
