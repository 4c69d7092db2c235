// EAccessDenied: a right the logged user lacks, or a change to finalized data. A plain
// error with its message; raised by the rights checks of records and data classes.
#pragma once

#include "platform/exception.h"

namespace velmoran {

VELMORAN_EXCEPTION_CLASS(EAccessDenied, Exception);

inline constexpr const char* FinalizedDataText = "Finalized data can not be changed!";

}  // namespace velmoran
