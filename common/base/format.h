// Locale-independent formatting and reading of numbers ("." decimals everywhere) and
// the classic Format with its directives.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/variant.h"

namespace velmoran {

// Format(fmt, args): the classic directives
//   "%" [index ":"] ["-"] [width] ["." precision] type
// with type one of d (decimal; precision = minimum digits), u (unsigned decimal),
// x (upper-case hexadecimal; precision = minimum digits), e (scientific; precision =
// significant digits, default 15, exponent with sign and at least 3 digits), f (fixed;
// precision = decimals, default 2), g (general; precision = significant digits,
// default 15), n (as f with "," between thousands), m (as n; no currency sign),
// p (a pointer or integer as 16 hexadecimal digits) and s (text; precision = maximum
// characters). Letters may be upper case. Index and width and precision may be "*",
// which takes the value from the next argument. "%%" is a percent sign. Width counts
// characters; "-" aligns left.
//
// Arguments are variants: d, u, x take the integer codes (2, 3, 16..21); e, f, g, n, m
// take any number (integers, floats, currency, dates);
// s takes every value that has a text (AsString); p takes integers, varObject and
// interfaces. Anything else raises EConvertError "Format '<fmt>' invalid or
// incompatible with argument"; a missing argument raises EConvertError "No argument
// for format '<fmt>'".
std::string Format(std::string_view fmt, std::initializer_list<Variant> args);
std::string Format(std::string_view fmt, const std::vector<Variant>& args);

// The general form of a double with up to `precision` significant digits (15 by default):
// "5", "2.5", "0.0001", "1E-5", "1.5E20", "-INF", "NAN"; scientific when the decimal
// exponent is above the precision or below -4.
std::string FloatToStr(double value, int precision = 15);
// A currency value (scaled by 10000) with up to four decimals: "12.5", "-0.0001".
std::string CurrToStr(int64_t scaled);
std::string IntToStr(int64_t value);
std::string UIntToStr(uint64_t value);
// Upper-case hexadecimal with at least `digits` digits.
std::string IntToHex(uint64_t value, int digits = 0);

// Reading numbers from text. Integers: leading blanks, an optional sign, then decimal
// digits or "$" / "0x" followed by hexadecimal digits; nothing may follow. Floats: blanks
// around, an optional sign, digits with an optional "." and an optional exponent.
// The Try forms never raise; the others raise EConvertError "'<text>' is not a valid
// integer value" / "... floating point value".
bool TryStrToInt(std::string_view text, int32_t& value) noexcept;
bool TryStrToInt64(std::string_view text, int64_t& value) noexcept;
bool TryStrToUInt64(std::string_view text, uint64_t& value) noexcept;
bool TryStrToFloat(std::string_view text, double& value) noexcept;
// "True" / "False" in any letter case, or a number (non-zero is true).
bool TryStrToBool(std::string_view text, bool& value) noexcept;
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
double StrToFloat(std::string_view text);
bool StrToBool(std::string_view text);

}  // namespace velmoran
