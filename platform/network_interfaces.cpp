/*
 * Collects facts about the machine from three sources: interface details from files under
 * /sys/class/net, addresses from getifaddrs, and the system's name from uname. The three public
 * functions are independent and keep no state, so each call reads the system anew. A source that
 * fails gives an empty list or a plain "Linux".
 */
#include "platform/network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velmoran {

namespace {

// A file that cannot be read gives "", which the callers turn into the number 0 or an empty
// address.
std::string ReadLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// "aa:bb:cc:dd:ee:ff" -> bytes; empty when the text is no such address.
std::vector<uint8_t> ParseHardwareAddress(const std::string& text) {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(':', pos);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(pos, end - pos);
    // The digits are checked first because strtoul would also take a sign, spaces or "0x". "0a:1B"
    // gives the bytes 10 and 27; "0a::1B" has an empty part and gives none.
    if (part.empty() || part.size() > 2 || part.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return {};
    bytes.push_back(static_cast<uint8_t>(std::strtoul(part.c_str(), nullptr, 16)));
    pos = end + 1;
  }
  return bytes;
}

}  // namespace

std::vector<TNetworkInterface> NetworkInterfaces() {
  namespace fs = std::filesystem;
  std::vector<TNetworkInterface> result;
  std::error_code ec;
  fs::directory_iterator it("/sys/class/net", ec);
  if (ec) return result;
  for (const fs::directory_entry& entry : it) {
    const fs::path dir = entry.path();
    TNetworkInterface ni;
    ni.name = dir.filename().string();
    ni.index = std::atoi(ReadLine(dir / "ifindex").c_str());
    // An unreadable type becomes 0, which is not ARPHRD_ETHER, so the kind stays ikOther.
    int type = std::atoi(ReadLine(dir / "type").c_str());
    if (type == ARPHRD_ETHER) {
      // Wireless interfaces report the Ethernet type too; one of these two entries tells them
      // apart.
      bool wireless = fs::exists(dir / "wireless", ec) || fs::exists(dir / "phy80211", ec);
      ni.kind = wireless ? TInterfaceKind::ikWireless : TInterfaceKind::ikEthernet;
    }
    ni.hardwareAddress = ParseHardwareAddress(ReadLine(dir / "address"));
    result.push_back(std::move(ni));
  }
  // A directory is listed in no promised order.
  std::sort(result.begin(), result.end(),
            [](const TNetworkInterface& a, const TNetworkInterface& b) { return a.index < b.index; });
  return result;
}

std::vector<std::string> LocalIPAddresses() {
  std::vector<std::string> v4, v6;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface without an address is listed with a null ifa_addr.
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ifa_addr->sa_family == AF_INET) {
      if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text))
        v4.emplace_back(text);
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      if (inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, text, sizeof text))
        v6.emplace_back(text);
    }
  }
  ::freeifaddrs(list);
  v4.insert(v4.end(), v6.begin(), v6.end());
  return v4;
}

std::string OperatingSystemDescription() {
  utsname u{};
  if (::uname(&u) != 0) return "Linux";
  // The word size is that of this program's pointers: 8 bytes give "64-bit".
  return std::string(u.sysname) + " " + u.release + " " + u.machine + " (" +
         std::to_string(sizeof(void*) * 8) + "-bit)";
}

}  // namespace velmoran
