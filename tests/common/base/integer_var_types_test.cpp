// The integer type codes and their sign: exactly the classic ones, and every other code
// (the flags included) is none of them.
#include "common/base/integer_var_types.h"

#include <gtest/gtest.h>

#include <cstdint>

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
    EXPECT_FALSE(VarTypeFitsInt64(static_cast<uint16_t>(code))) << code;
  }
}

// The types whose every value AsInt64 reads whole: each integer type but varUInt64, shown at
// its far end; neither varBoolean nor a float, which IsOrdinal and IsNumeric take.
TEST(IntegerVarTypesTest, TheTypesAnInt64HoldsWhole) {
  struct TFitCase {
    Variant value;
    bool fits;
    int64_t whole;
  };
  const TFitCase cases[] = {
      {Variant(int16_t{INT16_MIN}), true, INT16_MIN},   {Variant(int32_t{INT32_MIN}), true, INT32_MIN},
      {Variant(int8_t{INT8_MIN}), true, INT8_MIN},      {Variant(uint8_t{UINT8_MAX}), true, UINT8_MAX},
      {Variant(uint16_t{UINT16_MAX}), true, UINT16_MAX}, {Variant(uint32_t{UINT32_MAX}), true, UINT32_MAX},
      {Variant(int64_t{INT64_MIN}), true, INT64_MIN},   {Variant(uint64_t{UINT64_MAX}), false, 0},
      {Variant(true), false, 0},                        {Variant(2.0), false, 0},
  };
  for (const TFitCase& c : cases) {
    const uint16_t type = c.value.Type();
    EXPECT_EQ(VarTypeFitsInt64(type), c.fits) << type;
    if (c.fits) EXPECT_EQ(c.value.AsInt64(), c.whole) << type;
  }
  EXPECT_TRUE(Variant(uint64_t{UINT64_MAX}).IsOrdinal());
  EXPECT_TRUE(Variant(true).IsOrdinal());
}

}  // namespace
