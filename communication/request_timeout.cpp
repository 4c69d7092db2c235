/*
 * Holds the process-wide timeout in a function-local static, built thread-safely at the first
 * call.
 */
#include "communication/request_timeout.h"

namespace velmoran {

TRequestTimeout& TRequestTimeout::Process() noexcept {
  static TRequestTimeout timeout;
  return timeout;
}

}  // namespace velmoran
