/*
 * Checks the text drawn from a caught exception: std::runtime_error and EConvertError yield their
 * own message, while a thrown int or string literal yields the fallback handed in by the caller.
 */
#include "common/base/exception_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/exception.h"

namespace velmoran {
namespace {

// Turns a throwing function into an exception_ptr, which keeps the exception alive after the
// handler ends; null means raise returned normally.
std::exception_ptr Caught(void (*raise)()) {
  try {
    raise();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// An error says what it is; anything else gets the caller's own words.
TEST(ExceptionText, AnErrorSaysItsTextAnythingElseTheCallersWords) {
  const struct {
    const char* what;
    void (*raise)();
    std::string text;
  } cases[] = {
      {"a standard error", [] { throw std::runtime_error("the disk is full"); }, "the disk is full"},
      {"an error of the family", [] { throw EConvertError("'x' is no number"); }, "'x' is no number"},
      {"a number", [] { throw 42; }, "nothing known"},
      {"a text", [] { throw "a bare text"; }, "nothing known"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExceptionText(Caught(c.raise), "nothing known"), c.text);
  }
}

}  // namespace
}  // namespace velmoran
