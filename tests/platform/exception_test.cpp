/*
 * Checks that a failed VELMORAN_ASSERT throws an Exception reporting its concrete class name and a
 * message made of the given text, file name and line, and that other exception classes name
 * themselves.
 */
#include <gtest/gtest.h>

#include "platform/exception.h"

using namespace velmoran;

TEST(Exception, ClassNamesAndAssertionText) {
  try {
    VELMORAN_ASSERT(1 + 1 == 3, "fix enum");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EAssertionFailed");
    EXPECT_EQ(e.Message().rfind("fix enum (exception_test.cpp, line ", 0), 0u) << e.Message();
  }
  EXPECT_STREQ(EArgumentOutOfRangeException("x").ClassName(), "EArgumentOutOfRangeException");
  EXPECT_STREQ(EAbort("Operation aborted").ClassName(), "EAbort");
  const Exception& base = EInvalidPointer("Invalid pointer operation");
  EXPECT_STREQ(base.what(), "Invalid pointer operation");
}
