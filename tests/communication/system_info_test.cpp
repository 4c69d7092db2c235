/*
 * Tests how the machine is described to the server side of a session: MAC addresses, IP addresses
 * and operating system. The address filter runs on made-up interface lists, so its results are
 * fixed, while the second test queries the real machine and can check only general properties.
 */
#include "communication/system_info.h"

#include <gtest/gtest.h>

using namespace velmoran;

namespace {

TNetworkInterface If(int index, TInterfaceKind kind, std::vector<uint8_t> mac) {
  TNetworkInterface ni;
  ni.index = index;
  ni.name = "if" + std::to_string(index);
  ni.kind = kind;
  ni.hardwareAddress = std::move(mac);
  return ni;
}

TEST(SystemInfoTest, MACAddressesListWirelessFirstThenEthernet) {
  const auto W = TInterfaceKind::ikWireless, E = TInterfaceKind::ikEthernet, O = TInterfaceKind::ikOther;
  struct Case {
    const char* name;
    std::vector<TNetworkInterface> interfaces;
    std::vector<std::string> expected;
  };
  // Wireless addresses come first, then Ethernet in list order. In the second case adapters 3 and
  // 4 share an address, which is listed once.
  const Case cases[] = {
      {"wireless and two Ethernet adapters",
       {If(1, E, {0x02, 0xfc, 0, 0, 0, 1}), If(2, W, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x0f}),
        If(3, E, {0x10, 0x20, 0x30, 0x40, 0x50, 0x6a})},
       {"AA-BB-CC-DD-EE-0F", "02-FC-00-00-00-01", "10-20-30-40-50-6A"}},
      {"zero, short and repeated addresses are left out",
       {If(1, E, {0, 0, 0, 0, 0, 0}), If(2, E, {1, 2, 3}), If(3, E, {1, 2, 3, 4, 5, 6}),
        If(4, W, {1, 2, 3, 4, 5, 6})},
       {"01-02-03-04-05-06"}},
      {"other kinds do not count", {If(1, O, {0, 0, 0, 0, 0, 0}), If(2, O, {9, 9, 9, 9, 9, 9})}, {}},
      {"no interfaces", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetMACAddresses(c.interfaces), c.expected);
  }
}

TEST(SystemInfoTest, ThisMachineDescribesItself) {
  auto interfaces = NetworkInterfaces();
  // Strictly rising indexes also rule out duplicates; starting at 1 makes an empty list pass.
  for (size_t i = 1; i < interfaces.size(); ++i) EXPECT_LT(interfaces[i - 1].index, interfaces[i].index);
  for (const auto& ni : interfaces)
    if (ni.name == "lo") {
      EXPECT_EQ(ni.kind, TInterfaceKind::ikOther);
    }
  // Six two-digit bytes and five dashes make 17 characters.
  for (const auto& mac : GetMACAddresses()) EXPECT_EQ(mac.size(), 17u) << mac;
  for (const auto& ip : LocalIPAddresses()) {
    EXPECT_NE(ip, "127.0.0.1");
    EXPECT_NE(ip, "::1");
  }
  EXPECT_EQ(OperatingSystemDescription().rfind("Linux ", 0), 0u);
}

}  // namespace
