/*
 * Converts script results to OLE-compatible Variants: OlePromotion picks the target type, and
 * OlePromoted rebuilds a value only when its type differs, calling itself for array elements.
 */
#include "client/marshalling/ole_promotion.h"

namespace velmoran {

uint16_t OlePromotion(uint16_t varType) noexcept {
  if (varType == varOleStr || varType == varString || varType == varUString) return varOleStr;
  if (varType >= varJsObject && varType <= varJsArray) return varUnknown;
  return varType;
}

Variant OlePromoted(const Variant& value) {
  const uint16_t type = value.Type();
  if (type == (varArray | varVariant)) {
    Variant out = value;  // shares the elements until one of them changes
    for (size_t i = 0, count = value.ArrayCount(); i < count; ++i) {
      const Variant element = value.Element(i);
      const uint16_t elementType = element.Type();
      // A nested array keeps its own type code but may hold texts, so it is descended into as
      // well; an array of plain numbers is never written to and stays shared.
      if (OlePromotion(elementType) != elementType || elementType == (varArray | varVariant))
        out.SetElement(i, OlePromoted(element));
    }
    return out;
  }
  const uint16_t promoted = OlePromotion(type);
  if (promoted == type) return value;
  if (promoted == varOleStr) return Variant::FromString(value.StringView(), varOleStr);
  return Variant::FromInterface(value.Interface(), varUnknown);
}

}  // namespace velmoran
