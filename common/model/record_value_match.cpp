#include "common/model/record_value_match.h"

#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

// The type bits that make a pair of different kinds compare as text (the bits of the OLE
// string, the 8-bit string and the Unicode string codes).
constexpr uint16_t kTextBits = 0x10A;

bool SameText(const Variant& a, const Variant& b, bool caseInsensitive) {
  const std::string ta = a.AsString(), tb = b.AsString();
  return caseInsensitive ? AnsiSameText(ta, tb) : ta == tb;
}

}  // namespace

bool RecordValuesMatch(const Variant& recordValue, const Variant& value, bool caseInsensitive) noexcept {
  try {
    const uint16_t ta = recordValue.Type(), tb = value.Type();
    if (recordValue.IsString() && value.IsString()) {
      // Texts of one kind compare in place (no copies: a search runs over every record).
      if (ta == tb && !caseInsensitive) return recordValue == value;
      return SameText(recordValue, value, caseInsensitive);
    }
    if (ta == tb || ((ta | tb) & kTextBits) == 0) return TVarUtils::IsSame(recordValue, value);
    if (VarIsNullOrEmpty(recordValue) || VarIsNullOrEmpty(value) || recordValue.IsArray() || value.IsArray())
      return TVarUtils::IsSame(recordValue, value);
    return SameText(recordValue, value, caseInsensitive);
  } catch (...) {
    // A value without a text (an object, a script value) matches nothing but itself.
    return false;
  }
}

}  // namespace velmoran
