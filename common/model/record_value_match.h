// How a record list's Find compares a record's value with the value searched for.
//
// Texts compare as Unicode text whatever their variant kind (8-bit, OLE or Unicode
// string): exactly, or with Unicode simple case folding when asked. Two values of the same
// kind, or two values of which neither is a text nor one of the kinds that read as text
// here (smallint, currency, date, boolean, error), compare as the variant same-value
// comparison does; any other pair compares as texts, so a number found in a text column
// matches its text. Null and Unassigned never read as text: they match only themselves.
#pragma once

#include "common/base/variant.h"

namespace velmoran {

bool RecordValuesMatch(const Variant& recordValue, const Variant& value, bool caseInsensitive) noexcept;

}  // namespace velmoran
