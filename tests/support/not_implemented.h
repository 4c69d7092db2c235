// What a test double does with an operation that it does not serve: the error it raises,
// and the empty answer of a double that only notes such calls.
#pragma once

#include <string>

#include "common/model/class_definition.h"
#include "platform/exception.h"
#include "platform/object.h"

namespace velmoran::test {

// Raises Exception "<contract>.<operation> is not implemented by <class of the double>".
[[noreturn]] inline void RaiseNotImplemented(const TObject& testDouble, const char* contract, const char* operation) {
  throw Exception(std::string(contract) + "." + operation + " is not implemented by " + testDouble.ClassName());
}

// The empty value of whatever result type it is returned as (0, false, an empty text, a
// null pointer or reference, an empty list).
struct TEmptyAnswer {
  template <class R>
  operator R() const {
    return R();
  }
};

}  // namespace velmoran::test
