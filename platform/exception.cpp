/*
 * Builds the text of a failed assertion, cutting the source path to its last component, and throws
 * it.
 */
#include "platform/exception.h"

namespace velmoran {

void RaiseAssertion(const std::string& message, const char* file, int line) {
  std::string name = file ? file : "";
  const auto slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  throw EAssertionFailed(message + " (" + name + ", line " + std::to_string(line) + ")");
}

}  // namespace velmoran
