/*
 * Rethrows the error to reach its type, so the pointer must not be null.
 */
#include "common/base/exception_text.h"

namespace velmoran {

std::string ExceptionText(std::exception_ptr error, const char* unknown) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return unknown;
  }
}

}  // namespace velmoran
