// The class of what a call raises, for tests that assert the exact exception class (a catch
// of a base class passes for every subclass too).
#pragma once

#include <exception>
#include <string>

#include "platform/exception.h"

namespace velmoran::test {

// The class name of the exception that `call` raises, "" when it raises none, and
// "std::exception" for one outside the run-time library's family.
template <class Call>
std::string RaisedClass(Call&& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.ClassName();
  } catch (const std::exception&) {
    return "std::exception";
  }
  return "";
}

}  // namespace velmoran::test
