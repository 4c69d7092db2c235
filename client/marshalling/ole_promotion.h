// The results that script values hand to native callers (the late-bound get and call of a
// native script object, and the calls of a script function through ICallable) are
// OLE-compatible Variants: a text is type 8, a script value handle (512..518) is an
// interface reference of type 13 holding the same handle object, and an array of Variants
// has its elements converted the same way. Such a value still reads as its script object
// (TTypeHelper::VariantAsObject, VariantAsInterface) and passed back into a script it is the
// same script value.
#pragma once

#include <cstdint>

#include "common/base/variant.h"

namespace velmoran {

// A function, as Variant serves the script value codes itself with no custom type class (variant.h).
// The type a value of varType takes as an OLE-compatible Variant: 8 for 8, 256 and 258,
// 13 for 512..518, else varType itself.
uint16_t OlePromotion(uint16_t varType) noexcept;

// The value converted to the type OlePromotion names, the elements of an array of Variants
// (0x200C) included; a text keeps its text and a script handle its object (the same
// reference).
Variant OlePromoted(const Variant& value);

}  // namespace velmoran
