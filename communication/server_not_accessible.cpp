#include "communication/server_not_accessible.h"

namespace velmoran {

namespace {

// The reason as it is when it names the server's address already, else after the address.
std::string CauseText(const std::string& host, int32_t port, const std::string& reason) {
  const std::string address = host + ":" + std::to_string(port);
  return reason.find(address) != std::string::npos ? reason : address + ": " + reason;
}

}  // namespace

EServerNotAccessible::EServerNotAccessible(const std::string& host, int32_t port, const std::string& reason,
                                           bool noServerAnswers, bool hostNotResolved)
    : Exception("Server '" + host + "' is not accessable!"),
      fHost(host),
      fCause(CauseText(host, port, reason)),
      fNoServerAnswers(noServerAnswers),
      fHostNotResolved(hostNotResolved) {}

}  // namespace velmoran
