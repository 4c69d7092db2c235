/*
 * Pins the texts of EServerNotAccessible: the message names the host alone, while the cause gives
 * host and port together with the reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "communication/server_not_accessible.h"

namespace velmoran {
namespace {

TEST(ServerNotAccessible, TheMessageNamesTheHostAndTheCauseTheAddressOnce) {
  struct Case {
    std::string reason, cause;
  } cases[] = {
      {"Cannot connect to 127.0.0.1:8090: Connection refused", "Cannot connect to 127.0.0.1:8090: Connection refused"},
      {"TLS error while reading: unexpected eof", "127.0.0.1:8090: TLS error while reading: unexpected eof"},
      {"Host 'x' cannot be resolved", "127.0.0.1:8090: Host 'x' cannot be resolved"},
  };
  for (const auto& c : cases) {
    const EServerNotAccessible e("127.0.0.1", 8090, c.reason);
    EXPECT_EQ(e.Message(), "Server '127.0.0.1' is not accessable!");
    EXPECT_EQ(e.Cause(), c.cause) << c.reason;
  }
}

}  // namespace
}  // namespace velmoran
