// The integer type codes and their sign: exactly the classic ones, and every other code
// (the flags included) is none of them.
#include "common/base/integer_var_types.h"

#include <gtest/gtest.h>

using namespace velmoran;

namespace {

struct TSignCase {
  uint16_t code;
  bool isSigned;
  bool isUnsigned;
};

const TSignCase kIntegers[] = {
    {varSmallint, true, false}, {varInteger, true, false},  {varShortInt, true, false}, {varInt64, true, false},
    {varByte, false, true},     {varWord, false, true},     {varLongWord, false, true}, {varUInt64, false, true},
};

bool Listed(uint16_t code) {
  for (const TSignCase& c : kIntegers)
    if (c.code == code) return true;
  return false;
}

TEST(IntegerVarTypesTest, TheIntegerCodesAndTheirSign) {
  for (const TSignCase& c : kIntegers) {
    EXPECT_TRUE(VarTypeIsInteger(c.code)) << c.code;
    EXPECT_EQ(VarTypeIsSignedInteger(c.code), c.isSigned) << c.code;
    EXPECT_EQ(VarTypeIsUnsignedInteger(c.code), c.isUnsigned) << c.code;
  }
}

TEST(IntegerVarTypesTest, NoOtherCodeIsAnInteger) {
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    if (Listed(static_cast<uint16_t>(code))) continue;
    EXPECT_FALSE(VarTypeIsInteger(static_cast<uint16_t>(code))) << code;
    EXPECT_FALSE(VarTypeIsSignedInteger(static_cast<uint16_t>(code))) << code;
    EXPECT_FALSE(VarTypeIsUnsignedInteger(static_cast<uint16_t>(code))) << code;
  }
}

}  // namespace
