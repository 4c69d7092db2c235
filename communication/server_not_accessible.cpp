#include "communication/server_not_accessible.h"

namespace velmoran {

EServerNotAccessible::EServerNotAccessible(const std::string& host, int32_t port, const std::string& reason)
    : Exception("Server '" + host + "' is not accessable!"),
      fCause(host + ":" + std::to_string(port) + ": " + reason) {}

}  // namespace velmoran
