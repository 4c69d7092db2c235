/*
 * Lets a failure reach the caller by one route, the callback or an exception.
 */
#include "client/marshalling/reporting_once.h"

#include <memory>
#include <utility>

namespace velmoran {

void CallReportingOnce(const std::function<void(TErrorCallback)>& call, TErrorCallback onError) {
  if (!onError) {
    call(nullptr);
    return;
  }
  // Shared with the callback, which may still run after this function has returned.
  auto told = std::make_shared<bool>(false);
  try {
    call([told, report = std::move(onError)](TErrorData* error) {
      *told = true;
      report(error);
    });
  } catch (...) {
    if (!*told) throw;
  }
}

}  // namespace velmoran
