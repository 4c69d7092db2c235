/*
 * Turns network interfaces' hardware addresses into text; the overload without arguments passes
 * the platform's current interface list to the other.
 */
#include "communication/system_info.h"

#include <algorithm>
#include <cstdio>

namespace velmoran {

std::vector<std::string> GetMACAddresses() { return GetMACAddresses(NetworkInterfaces()); }

std::vector<std::string> GetMACAddresses(const std::vector<TNetworkInterface>& interfaces) {
  std::vector<std::string> result;
  for (TInterfaceKind pass : {TInterfaceKind::ikWireless, TInterfaceKind::ikEthernet}) {
    for (const TNetworkInterface& ni : interfaces) {
      // Shorter addresses are skipped, since six bytes are read below.
      if (ni.kind != pass || ni.hardwareAddress.size() < 6) continue;
      const auto& a = ni.hardwareAddress;
      if (std::all_of(a.begin(), a.begin() + 6, [](uint8_t b) { return b == 0; })) continue;
      // Twelve hex digits, five dashes and the terminating null fill exactly 18 bytes.
      char text[18];
      std::snprintf(text, sizeof text, "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", a[0], a[1], a[2], a[3], a[4], a[5]);
      if (std::find(result.begin(), result.end(), text) == result.end()) result.emplace_back(text);
    }
  }
  return result;
}

}  // namespace velmoran
