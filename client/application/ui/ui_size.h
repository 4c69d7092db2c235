// TUISize: a width or height of the user-interface model as a script gave it: pixels ("10",
// 10 or "10px"), average characters ("10ch") or a percentage of the parent ("10%"). It turns
// the value into pixels for a parent size and a character width, and gives it back to
// scripts in the form it was set in.
//
// A size that is not set holds kUnsetSize (-2147483648.0). After Set at most one of
// Pixels, Characters and Procentage is set. Number texts are read and written with "."
// as decimal separator whatever the locale, so that what Get() writes reads back; NaN and
// infinities are no sizes.
#pragma once

#include <cstdint>

#include "common/base/variant.h"

namespace velmoran {

inline constexpr double kUnsetSize = -2147483648.0;

struct TUISize {
  double Pixels = kUnsetSize;
  bool PixelsAsString = false;  // the pixels were given as a text ending in "px"
  double Characters = kUnsetSize;
  double Procentage = kUnsetSize;

  static bool IsSet(double size) noexcept { return size != kUnsetSize; }

  // A number (not a Boolean), or a text that is a number once every "%", "ch" and "px" is
  // taken out of it; finite in both cases.
  static bool IsValidValue(const Variant& value);
  // For a text ending in "%": its number, or the default when it has none; else unset.
  static double AsProcentualValue(const Variant& value, double defaultValue);
  // The same for a text ending in "ch".
  static double AsCharacterValue(const Variant& value, double defaultValue);
  // For a text ending in "px" or in neither "ch" nor "%": its number, or the default; for
  // anything else the value as a number, or unset.
  static double AsPixelValue(const Variant& value, double defaultValue);

  // Raises Exception "Warning: ViewSize value is invalid! ..." for a value that is not
  // valid, changing nothing.
  void Set(const Variant& value);
  // The pixels for the parent: a percentage of parentSize (truncated), else characters *
  // charSize + charCorrection, else the pixels; stored in Pixels and rounded (halves to
  // even, within the 32-bit range). Nothing set: -2147483648.
  int32_t Get(int32_t parentSize, int32_t charSize, int32_t charCorrection);
  // The same without rounding and without storing.
  double GetF(double parentSize, double charSize, double charCorrection) const;
  // The value as it was set: "10%", "2.5ch", "10px", the integer 10, or Null.
  Variant Get() const;

  static int32_t Get(const Variant& value, int32_t parentSize, int32_t charSize, int32_t charCorrection);
  static double GetF(const Variant& value, double parentSize, double charSize, double charCorrection);
};

}  // namespace velmoran
