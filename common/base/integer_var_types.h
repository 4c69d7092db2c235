// The integer type codes of Variant (2, 3, 16..21), listed once with their sign. Every
// question "is this code an integer, signed, unsigned" is answered from this list: the value
// conversions, the comparisons, the format arguments and the array element checks.
#pragma once

#include <cstdint>

#include "common/base/variant.h"

namespace velmoran {

struct TIntegerVarType {
  uint16_t code;
  bool isUnsigned;
};

inline constexpr TIntegerVarType kIntegerVarTypes[] = {
    {varSmallint, false}, {varInteger, false}, {varShortInt, false}, {varByte, true},
    {varWord, true},      {varLongWord, true}, {varInt64, false},    {varUInt64, true},
};

namespace integer_var_types {

// The codes of the list as bits of one word (every code is below 32), all of them or those of
// one sign.
constexpr uint32_t Bits(bool anySign, bool isUnsigned) noexcept {
  uint32_t bits = 0;
  for (const TIntegerVarType& type : kIntegerVarTypes)
    if (anySign || type.isUnsigned == isUnsigned) bits |= uint32_t{1} << type.code;
  return bits;
}

inline constexpr uint32_t kAny = Bits(true, false);
inline constexpr uint32_t kSigned = Bits(false, false);
inline constexpr uint32_t kUnsigned = Bits(false, true);

constexpr bool In(uint32_t bits, uint16_t type) noexcept { return type < 32 && ((bits >> type) & 1) != 0; }

}  // namespace integer_var_types

constexpr bool VarTypeIsInteger(uint16_t type) noexcept { return integer_var_types::In(integer_var_types::kAny, type); }
constexpr bool VarTypeIsSignedInteger(uint16_t type) noexcept {
  return integer_var_types::In(integer_var_types::kSigned, type);
}
constexpr bool VarTypeIsUnsignedInteger(uint16_t type) noexcept {
  return integer_var_types::In(integer_var_types::kUnsigned, type);
}

// The integer codes whose every value an int64_t holds, so that AsInt64 reads it whole: all but
// varUInt64. The conversions and writers that treat these alike ask this (IsOrdinal is not it:
// it takes varBoolean and varUInt64 as well).
constexpr bool VarTypeFitsInt64(uint16_t type) noexcept { return VarTypeIsInteger(type) && type != varUInt64; }

static_assert(VarTypeIsInteger(varShortInt) && VarTypeIsUnsignedInteger(varUInt64) && !VarTypeIsInteger(varBoolean));

}  // namespace velmoran
