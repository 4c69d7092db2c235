/*
 * Reads a size from a number or text and converts it to pixels. Set validates first, then passes
 * the value to three readers, one per unit, each answering kUnsetSize for a value of another unit.
 * The parent-based Get and GetF test percentage, characters and pixels in that order, which
 * matters because Get stores its result in Pixels. The static overloads do the same on a temporary
 * size.
 */
#include "client/application/ui/ui_size.h"

#include <cmath>
#include <limits>
#include <string>

#include "common/base/format.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

constexpr const char* kInvalidSize =
    "Warning: ViewSize value is invalid! Value must be like: 10 or 10px ot 10ch or 10%.";

// Booleans are excluded by type, so true is not taken for a size.
bool IsNumber(const Variant& value) { return value.IsNumeric() && value.Type() != varBoolean; }

bool EndsWith(const Variant& value, std::string_view suffix) {
  return value.IsString() && value.StringView().ends_with(suffix);
}

// The text without any "%", "ch" and "px", read as a finite number.
bool NumberOf(std::string_view text, double& number) {
  std::string rest(text);
  for (const char* unit : {"%", "ch", "px"}) {
    for (size_t at = rest.find(unit); at != std::string::npos; at = rest.find(unit, at))
      rest.erase(at, std::string_view(unit).size());
  }
  return TryStrToFloat(rest, number) && std::isfinite(number);
}

double NumberOr(const Variant& value, double defaultValue) {
  double number = 0;
  return NumberOf(value.StringView(), number) ? number : defaultValue;
}

int32_t RoundedPixels(double pixels) {
  const double rounded = std::nearbyint(pixels);  // the default rounding: halves to even
  // The negated comparison also catches NaN, for which the plain one is false. Both limits are
  // handled before the cast, because converting an out-of-range double to int32_t is undefined.
  if (!(rounded > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (rounded >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

}  // namespace

bool TUISize::IsValidValue(const Variant& value) {
  if (IsNumber(value)) {
    try {
      return std::isfinite(value.AsDouble());
    } catch (const Exception&) {
      return false;
    }
  }
  double number = 0;
  return value.IsString() && NumberOf(value.StringView(), number);
}

double TUISize::AsProcentualValue(const Variant& value, double defaultValue) {
  return EndsWith(value, "%") ? NumberOr(value, defaultValue) : kUnsetSize;
}

double TUISize::AsCharacterValue(const Variant& value, double defaultValue) {
  return EndsWith(value, "ch") ? NumberOr(value, defaultValue) : kUnsetSize;
}

double TUISize::AsPixelValue(const Variant& value, double defaultValue) {
  // A text without a unit, such as "10", counts as pixels just like "10px".
  if (value.IsString() && (EndsWith(value, "px") || (!EndsWith(value, "ch") && !EndsWith(value, "%"))))
    return NumberOr(value, defaultValue);
  if (!IsNumber(value)) return kUnsetSize;
  try {
    return value.AsDouble();
  } catch (const Exception&) {
    return kUnsetSize;
  }
}

void TUISize::Set(const Variant& value) {
  if (!IsValidValue(value)) throw Exception(kInvalidSize);
  // All three fields are rewritten, which clears the earlier unit: after "10px", setting "50%"
  // gives Procentage 50 and leaves Characters and Pixels unset. The old field is passed as
  // default, but validation has already ensured a number.
  Procentage = AsProcentualValue(value, Procentage);
  Characters = AsCharacterValue(value, Characters);
  Pixels = AsPixelValue(value, Pixels);
  PixelsAsString = IsSet(Pixels) && EndsWith(value, "px");
}

int32_t TUISize::Get(int32_t parentSize, int32_t charSize, int32_t charCorrection) {
  // For "50%" a parent of 333 gives 166.5, truncated to 166. For "2.5ch" with charSize 7 and
  // charCorrection 3, Pixels keeps 20.5 and the result is 20.
  if (IsSet(Procentage))
    Pixels = std::trunc(static_cast<double>(parentSize) * Procentage / 100);
  else if (IsSet(Characters))
    Pixels = Characters * charSize + charCorrection;
  return IsSet(Pixels) ? RoundedPixels(Pixels) : std::numeric_limits<int32_t>::min();
}

double TUISize::GetF(double parentSize, double charSize, double charCorrection) const {
  if (IsSet(Procentage)) return parentSize * Procentage / 100;
  if (IsSet(Characters)) return Characters * charSize + charCorrection;
  return Pixels;
}

Variant TUISize::Get() const {
  // Pixels comes last because the parent-based Get may have filled it as well; a size set as "50%"
  // still reads back as "50%".
  if (IsSet(Procentage)) return Variant(FloatToStr(Procentage) + "%");
  if (IsSet(Characters)) return Variant(FloatToStr(Characters) + "ch");
  if (IsSet(Pixels) && PixelsAsString) return Variant(FloatToStr(Pixels) + "px");
  if (IsSet(Pixels)) return Variant(RoundedPixels(Pixels));
  return Variant::Null();
}

int32_t TUISize::Get(const Variant& value, int32_t parentSize, int32_t charSize, int32_t charCorrection) {
  TUISize size;
  size.Set(value);
  return size.Get(parentSize, charSize, charCorrection);
}

double TUISize::GetF(const Variant& value, double parentSize, double charSize, double charCorrection) {
  TUISize size;
  size.Set(value);
  return size.GetF(parentSize, charSize, charCorrection);
}

}  // namespace velmoran
