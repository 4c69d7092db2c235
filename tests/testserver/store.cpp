/*
 * Builds the answer for a refused request, with the error flag and description set and no results
 * or frames.
 */
#include "testserver/store.h"

#include <utility>

namespace velmoran::testserver {

StoreAnswer StoreError(std::string message) {
  StoreAnswer answer;
  answer.error = true;
  answer.message = std::move(message);
  return answer;
}

}  // namespace velmoran::testserver
