/*
 * Puts the part's noun twice into one shared message, then throws and never returns.
 */
#include "client/records/contracts/record_part.h"

#include "platform/exception.h"

namespace velmoran {

void RecordGoneError(const std::string& what) {
  throw Exception("The record of this " + what + " is gone: keep the record while its " + what + " is in use.");
}

}  // namespace velmoran
